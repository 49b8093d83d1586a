#pragma once
// The text-fit probe: a hook library that the window driver hooks into the
// program's window thread, so that every label, check box and button is
// measured where it lives, in the font the control itself draws with (a
// font handle means nothing in another process).
//
// The driver sends kTextFitMessage to a top-level window of the program with
// its own reply window as wParam; the probe, called before the window's own
// procedure, measures the window's child controls and sends the report back
// as WM_COPYDATA (dwData kTextFitReport): one line per control,
//   "1\t<what>" when its text fits, "0\t<what>" when it is cut,
// and a first line "face\t<face>" naming the face of the window's font.
#include <windows.h>

namespace vz::wingui {

inline constexpr wchar_t kTextFitMessage[] = L"VuzuzWinguiTextFit";
inline constexpr char kTextFitHookName[] = "TextFitHook";
inline constexpr wchar_t kTextFitLibrary[] = L"wingui-textfit.dll";
inline constexpr ULONG_PTR kTextFitReport = 0x7E47;

}  // namespace vz::wingui
