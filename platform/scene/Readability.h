#pragma once
// The smallest text a person is asked to read, in design points of the phone's screen (1080 x
// 1920 portrait, 1920 x 1080 landscape; on a phone of 1080 pixels across at about 420 dpi a
// point is a pixel, and 28 points are about 11 sp, the smallest size of the platform's type
// scale). Screens shrink a long text no further than this and wrap or cut it instead; the
// layout audit names every visible text drawn smaller, or squashed out of its shape.
namespace varnok::scene {

inline constexpr float kMinReadableTextPoints = 28.f;
// A text drawn narrower than this part of its height's scale reads as squashed.
inline constexpr float kMinTextAspect = 0.85f;

}  // namespace varnok::scene
