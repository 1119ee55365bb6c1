#pragma once

// What a default run of the sample must show of each subsystem, checked the
// same way whichever platform's host plays it.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "HostProgramRun.h"

// The numbers of every match of `pattern`'s groups, in the order found.
inline std::vector<std::vector<double>> NumbersOf(const HostRun& run, const std::string& pattern) {
    std::vector<std::vector<double>> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), re); it != std::sregex_iterator(); ++it) {
        std::vector<double> numbers;
        for (size_t i = 1; i < it->size(); ++i) numbers.push_back(std::stod((*it)[i].str()));
        found.push_back(numbers);
    }
    return found;
}

inline void ExpectEverySubsystem(const HostRun& run) {
    // Lines whose text is the same in every run.
    for (const char* line : {
             // The battle step computes the same bits on every client.
             "BattleCoreLib: battle step digest 84ae5eda3c152e20",
             "Showcase: banner loaded: 3 sprites (sun, cloud, bird), 12 frames played at 25 a second, stage 240.00 x "
             "120.00",
             // The bird's first frame is a plain move by (150, 50); the matrix turns +y down.
             "Showcase: bird _Matrix32 [1.00 0.00 0.00 150.00 | 0.00 1.00 0.00 -50.00 | 0.00 0.00 0.00 0.00 | 0.00 "
             "0.00 0.00 1.00]",
             "Showcase: camera stack: base WorldCamera, overlays [HudCamera tagged \"UICamera\"]",
             "Showcase: Shop shows page 0 of 3 (Page0)",
             // The game writes down its own requests to the host on every platform.
             "GameHotfix: asks the host: init done",
             "GameHotfix: asks the host: payment \"gem_pack_small\" of type 1, activity 7, season 3",
         })
        EXPECT_TRUE(run.Has(line)) << line << "\n" << run.output;

    // The summary counts the platform log's lines, and of them the ones shown.
    const auto logLines = NumbersOf(run, R"((\d+) platform log line\(s\), (\d+) shown;)");
    ASSERT_EQ(logLines.size(), 1u) << run.output;
    const auto shown = NumbersOf(run, "\nlog [a-z]+ +\\S");
    EXPECT_EQ(logLines[0][1], static_cast<double>(shown.size())) << run.output;
    EXPECT_GT(logLines[0][0], logLines[0][1]) << "the search lines are left out\n" << run.output;

    // One line per pass, in order, the last from the end callback.
    const size_t pass1 = run.Position("Showcase: banner pass 1 of 3 ended at frame");
    const size_t pass2 = run.Position("Showcase: banner pass 2 of 3 ended at frame");
    const size_t ended = run.Position("Showcase: banner pass 3 of 3 ended; end callback at frame");
    ASSERT_NE(ended, std::string::npos) << run.output;
    EXPECT_LT(pass1, pass2);
    EXPECT_LT(pass2, ended);

    // The outline's corners lie on a square of side 2 round the turntable.
    const std::string corner = R"(\((-?[0-9.]+), 0\.00, (-?[0-9.]+)\))";
    const auto corners = NumbersOf(run, "box outline corners " + corner + " " + corner + " " + corner + " " + corner);
    ASSERT_EQ(corners.size(), 1u) << run.output;
    for (int i = 0; i < 4; ++i) {
        const double x = corners[0][2 * i], z = corners[0][2 * i + 1] - 6.0;
        // Each coordinate is printed to two decimals, which alone moves the
        // squared radius by up to about 0.03.
        EXPECT_NEAR(x * x + z * z, 2.0, 0.03) << "corner " << i << "\n" << run.output;
    }

    // The turntable turns at its 45 degrees a second of game time.
    const auto turns = NumbersOf(run, R"(RotateObject turned Turntable ([0-9.]+) degrees in ([0-9.]+) s)");
    ASSERT_EQ(turns.size(), 2u) << run.output;
    for (const auto& turn : turns) EXPECT_NEAR(turn[0], 45.0 * turn[1], 0.1) << run.output;

    // The sample's pointer script clicks next three times and previous once:
    // the pages wrap at both ends.
    size_t at = run.Position("Showcase: Shop shows page 0 of 3");
    for (const char* page : {"page 1 of 3", "page 2 of 3", "page 0 of 3", "page 2 of 3"}) {
        at = run.output.find(std::string("Showcase: Shop shows ") + page, at + 1);
        EXPECT_NE(at, std::string::npos) << page << "\n" << run.output;
    }

    // A drag to the right across the scene turns the model the negative way
    // about its up axis; a drag begun over the UI leaves it where it was.
    const auto scene = NumbersOf(run, R"(a drag across the scene ended at \(930\.00, 400\.00\): RotateMySelf has Model at ([0-9.]+) degrees)");
    const auto overUi = NumbersOf(run, R"(a drag over the UI ended at \(260\.00, 170\.00\): RotateMySelf has Model at ([0-9.]+) degrees)");
    ASSERT_EQ(scene.size(), 1u) << run.output;
    ASSERT_EQ(overUi.size(), 1u) << run.output;
    EXPECT_GT(scene[0][0], 180.0) << run.output;
    EXPECT_LT(scene[0][0], 359.0) << run.output;
    EXPECT_EQ(overUi[0][0], scene[0][0]) << run.output;

    // The spark lasts its half second of game time, then goes.
    const auto spark = NumbersOf(run, R"(Spark went away at frame ([0-9]+), ([0-9.]+) s after)");
    ASSERT_EQ(spark.size(), 1u) << run.output;
    EXPECT_GE(spark[0][1], 0.5);
}
