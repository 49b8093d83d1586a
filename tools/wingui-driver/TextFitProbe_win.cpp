// wingui-textfit.dll: measures, inside the program's process, whether the
// text of every label, check box, push button and drop-down list of a window
// fits the room its control gives it (see TextFitProbe_win.h).
//
// The room is what the control draws its text into, across and down (a
// line of text is as high as the font's cell, descenders included):
// - a label: its client area (a label wraps a longer text at a blank and
//   cuts the rest, which is how "From directory:" became "From");
// - a push button: its client area less the 3D edges, and across, on each
//   side, the focus rectangle's pixel;
// - a check box or radio button: its client width less the box, the gap the
//   button leaves after it (half the width of a "0", as the button draws it)
//   and the focus rectangle's pixel;
// - a drop-down list: its client width less the drop button, the edges and
//   the selection's margin.
// Controls that are hidden, owner-drawn or show no text are left out.
#include <windows.h>

#include <string>

#include "tools/wingui-driver/TextFitProbe_win.h"

namespace {

std::wstring ClassOf(HWND control) {
  wchar_t name[64] = {};
  GetClassNameW(control, name, 64);
  return name;
}

std::wstring TextOf(HWND control) {
  const int length = GetWindowTextLengthW(control);
  if (length <= 0) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(control, text.data(), length + 1);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

// The text of a drop-down list: its selected item.
std::wstring SelectedItemOf(HWND combo) {
  const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return {};
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR || length <= 0 || length > 4096) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

enum class Kind { Label, PushButton, CheckBox, DropDownList, Other };

Kind KindOf(HWND control, const std::wstring& className) {
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  if (_wcsicmp(className.c_str(), L"Static") == 0) {
    switch (style & SS_TYPEMASK) {
      case SS_LEFT:
      case SS_CENTER:
      case SS_RIGHT:
      case SS_SIMPLE:
      case SS_LEFTNOWORDWRAP: return Kind::Label;
      default: return Kind::Other;
    }
  }
  if (_wcsicmp(className.c_str(), L"Button") == 0) {
    switch (style & BS_TYPEMASK) {
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON: return Kind::PushButton;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: return Kind::CheckBox;
      default: return Kind::Other;
    }
  }
  if (_wcsicmp(className.c_str(), L"ComboBox") == 0 && (style & 3) == CBS_DROPDOWNLIST) return Kind::DropDownList;
  return Kind::Other;
}

const wchar_t* KindName(Kind kind) {
  switch (kind) {
    case Kind::Label: return L"label";
    case Kind::PushButton: return L"button";
    case Kind::CheckBox: return L"check box";
    case Kind::DropDownList: return L"drop-down list";
    case Kind::Other: break;
  }
  return L"control";
}

struct Report {
  std::wstring lines;
  std::wstring face;  // of the first control measured
};

// One control: appends its line to the report.
void Measure(HWND control, Report& report) {
  if (!IsWindowVisible(control)) return;
  const std::wstring className = ClassOf(control);
  const Kind kind = KindOf(control, className);
  if (kind == Kind::Other) return;
  const std::wstring text = kind == Kind::DropDownList ? SelectedItemOf(control) : TextOf(control);
  if (text.empty()) return;

  HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  if (!font) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));  // what a control without one draws in
  HDC dc = GetDC(control);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // The width as the control draws it: one line, "&" marking the
  // underlined letter unless the control says otherwise.
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  const bool noPrefix = (kind == Kind::Label && (style & SS_NOPREFIX)) || kind == Kind::DropDownList;
  RECT extent{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent,
            DT_CALCRECT | DT_SINGLELINE | DT_LEFT | (noPrefix ? DT_NOPREFIX : 0));
  INT zeroWidth = 0;
  GetCharWidth32W(dc, L'0', L'0', &zeroWidth);
  SelectObject(dc, old);
  ReleaseDC(control, dc);

  RECT client{};
  GetClientRect(control, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  const int edge = GetSystemMetrics(SM_CXEDGE);
  int roomWidth = width;
  int roomHeight = height;
  switch (kind) {
    case Kind::Label: break;
    case Kind::PushButton:
      roomWidth = width - 2 * (edge + 1);
      roomHeight = height - 2 * GetSystemMetrics(SM_CYEDGE);
      break;
    case Kind::CheckBox: roomWidth = width - GetSystemMetrics(SM_CXMENUCHECK) - zeroWidth / 2 - 1; break;
    case Kind::DropDownList: roomWidth = width - GetSystemMetrics(SM_CXVSCROLL) - 2 * edge - 2; break;
    case Kind::Other: break;
  }
  // A drop-down list sizes its own height to its font.
  if (kind == Kind::DropDownList) roomHeight = metrics.tmHeight;
  const int needWidth = extent.right - extent.left;
  const int needHeight = extent.bottom - extent.top;
  const bool fits = needWidth <= roomWidth && needHeight <= roomHeight;
  if (report.face.empty()) report.face = face;
  wchar_t line[512];
  swprintf(line, 512, L"%d\t%ls \"%ls\" (id %d): its text takes %d x %d px in %ls, the control has room for %d x %d px\n",
           fits ? 1 : 0, KindName(kind), text.c_str(), GetDlgCtrlID(control), needWidth, needHeight, face, roomWidth,
           roomHeight);
  report.lines += line;
}

void MeasureChildren(HWND window, HWND replyTo) {
  Report report;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM data) -> BOOL {
        Measure(child, *reinterpret_cast<Report*>(data));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&report));
  const std::wstring whole = L"face\t" + report.face + L"\n" + report.lines;
  COPYDATASTRUCT copy{};
  copy.dwData = vz::wingui::kTextFitReport;
  copy.cbData = static_cast<DWORD>(whole.size() * sizeof(wchar_t));
  copy.lpData = const_cast<wchar_t*>(whole.data());
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(replyTo, WM_COPYDATA, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(&copy),
                      SMTO_NORMAL, 5000, &ignored);
}

}  // namespace

// The WH_CALLWNDPROC hook: sees every message sent to the hooked thread's
// windows before their procedures do.
extern "C" __declspec(dllexport) LRESULT CALLBACK TextFitHook(int code, WPARAM wParam, LPARAM lParam) {
  static const UINT measure = RegisterWindowMessageW(vz::wingui::kTextFitMessage);
  if (code == HC_ACTION && lParam != 0) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (measure != 0 && sent->message == measure && sent->wParam != 0) {
      try {
        MeasureChildren(sent->hwnd, reinterpret_cast<HWND>(sent->wParam));
      } catch (...) {
        // Nothing may cross into the program's window procedure; the
        // driver finds no report and fails.
      }
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
