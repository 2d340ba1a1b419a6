#pragma once
// Node tags and z-orders shared by the dialogs, the waiting indicator and the screens that
// look for them.

namespace DialogTag {
constexpr int MessageBox = 2021;  // message and notice boxes
constexpr int SliderBox = 2023;
constexpr int WaitSprite = 6000;
constexpr int DimLayer = 8000;
}  // namespace DialogTag
namespace DialogZ {
constexpr int Dim = 290;
constexpr int Dialog = 300;
constexpr int Wait = 400;
}  // namespace DialogZ
