/*
 * Holds the record of one audio clip: a text key and four integers that start at 0. The integer
 * setters store what they are given, so nothing here ensures that a start frame lies before an end
 * frame.
 */
#pragma once

#include "svga/MessageRuntime.h"

namespace Svga {

// An audio clip of a movie and the frames and times it spans; kept, not played.
class AudioEntity final : public IMessageOf<AudioEntity> {
    SVGA_MESSAGE_OPERATIONS(AudioEntity);

public:
    static constexpr int AudioKeyFieldNumber = 1;
    static constexpr int StartFrameFieldNumber = 2;
    static constexpr int EndFrameFieldNumber = 3;
    static constexpr int StartTimeFieldNumber = 4;
    static constexpr int TotalTimeFieldNumber = 5;

    const std::string& AudioKey() const { return audioKey_.Get(); }
    // The value passes through RequireText before the store is touched, so a text refused there
    // leaves the old key in place.
    void AudioKey(std::optional<std::string> value) { audioKey_.Set(detail::RequireText(std::move(value))); }
    int32_t StartFrame() const { return startFrame_; }
    void StartFrame(int32_t value) { startFrame_ = value; }
    int32_t EndFrame() const { return endFrame_; }
    void EndFrame(int32_t value) { endFrame_ = value; }
    int32_t StartTime() const { return startTime_; }
    void StartTime(int32_t value) { startTime_ = value; }
    int32_t TotalTime() const { return totalTime_; }
    void TotalTime(int32_t value) { totalTime_ = value; }

private:
    detail::TextStore audioKey_;
    int32_t startFrame_ = 0;
    int32_t endFrame_ = 0;
    int32_t startTime_ = 0;
    int32_t totalTime_ = 0;
};

}  // namespace Svga
