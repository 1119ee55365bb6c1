#pragma once

// The large movie both animation benchmarks work on, as an animation tool
// writes it: 40 pictures (stored compressed already, so noise here) and 200
// sprites of 300 frames with an alpha and a transform each. Written by the
// protoc-generated classes, so our reader meets bytes it did not write.

#include <random>
#include <string>

#include "movie_peer.pb.h"

namespace bench {

inline const std::string& LargeMovieContent() {
    static const std::string bytes = [] {
        std::mt19937 random(42);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        velmora::svgapeer::MovieEntity movie;
        movie.set_version("2.0");
        auto* params = movie.mutable_params();
        params->set_viewboxwidth(750.0f);
        params->set_viewboxheight(1334.0f);
        params->set_fps(25);
        params->set_frames(300);
        for (int i = 0; i < 40; ++i) {
            std::string picture(20000, '\0');
            for (auto& b : picture) b = static_cast<char>(random());
            (*movie.mutable_images())["img_" + std::to_string(i)] = picture;
        }
        for (int s = 0; s < 200; ++s) {
            auto* sprite = movie.add_sprites();
            sprite->set_imagekey("img_" + std::to_string(s % 40));
            for (int f = 0; f < 300; ++f) {
                auto* frame = sprite->add_frames();
                frame->set_alpha(unit(random));
                auto* t = frame->mutable_transform();
                t->set_a(1.0f + unit(random));
                t->set_b(unit(random) * 0.1f);
                t->set_c(-unit(random) * 0.1f);
                t->set_d(1.0f - unit(random) * 0.5f);
                t->set_tx(unit(random) * 750.0f);
                t->set_ty(unit(random) * 1334.0f);
            }
        }
        return movie.SerializeAsString();
    }();
    return bytes;
}

}  // namespace bench
