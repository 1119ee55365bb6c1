#pragma once

// The game's showcase scene: a banner animation, the camera stack, a
// turntable with a box outline, a model to drag round, a shop and a spark.
// Built from the game's own template bundle; what happens in it is written
// to the log a line at a time.
namespace Showcase {

// Builds the scene and starts the banner. A bundle or movie that is missing
// or does not load (damaged, oversized, unreadable) is logged as a warning
// and leaves the game without its showcase.
void Start();

}  // namespace Showcase
