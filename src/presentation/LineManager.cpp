/*
 * Sizes the line once at start, then copies both objects' world positions into it each frame.
 */
#include "presentation/LineManager.h"

void LineManager::OnStart() { line.Require().SetPointCount(2); }

void LineManager::OnFrame() {
    engine::LineStrip& strip = line.Require();
    strip.SetPoint(0, pos1.Require().WorldPosition());
    strip.SetPoint(1, pos2.Require().WorldPosition());
}
