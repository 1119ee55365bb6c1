#pragma once

// Every SVGA message class and the schema holder.
#include "svga/AudioEntity.h"
#include "svga/FrameEntity.h"
#include "svga/Layout.h"
#include "svga/MovieEntity.h"
#include "svga/MovieParams.h"
#include "svga/ShapeEntity.h"
#include "svga/SpriteEntity.h"
#include "svga/SvgaReflection.h"
#include "svga/Transform.h"
