#pragma once

#include <cstddef>

namespace engine {

// How long a list or map must be before the standard codec writes or reads it in slices on
// several threads: at least this many elements and this many bytes. Internal to the engine;
// its tests lower both to reach the sliced paths with small messages.
struct SliceThresholds
{
    std::size_t elements;
    std::size_t bytes;
};

SliceThresholds sliceThresholds() noexcept;
void setSliceThresholds(SliceThresholds thresholds) noexcept;

} // namespace engine
