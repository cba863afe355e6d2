// Ids of the viewer's resources, commands and controls.
#pragma once

#include "platform/win_types.h"

// Numbers that tie the resource tables to the code that looks them up, so a value must stay the
// same on both sides. The tables spell some of them as plain numbers: the program's name is string
// 128, which the title finds through IDR_MAINFRAME.
inline constexpr UINT IDR_MAINFRAME = 128;
inline constexpr UINT IDD_ABOUTBOX = 100;
inline constexpr UINT IDD_WINDOW_LEVEL = 130;

inline constexpr UINT ID_FILE_OPEN = 32771;
inline constexpr UINT ID_FILE_OPEN_FOLDER = 32779;
inline constexpr UINT ID_VIEW_ZOOM_FIT = 32772;
inline constexpr UINT ID_VIEW_ZOOM_ACTUAL = 32773;
inline constexpr UINT ID_VIEW_ZOOM_IN = 32774;
inline constexpr UINT ID_VIEW_ZOOM_OUT = 32775;
// The View menu's window submenu, and its items from the first on.
inline constexpr UINT ID_VIEW_WINDOW_MENU = 32776;
inline constexpr UINT ID_WINDOW_CHOICE_FIRST = 32800;
// The View menu's tag window and information overlay.
inline constexpr UINT ID_VIEW_TAGS = 32777;
inline constexpr UINT ID_VIEW_INFO = 32778;
// The View menu's series submenu, its items from the first on (as many as
// there are series, up to the last id), the next and the previous series,
// and cine.
inline constexpr UINT ID_VIEW_SERIES_MENU = 32781;
inline constexpr UINT ID_SERIES_FIRST = 33000;
inline constexpr UINT ID_SERIES_LAST = 52999;
inline constexpr UINT ID_VIEW_NEXT_SERIES = 32782;
inline constexpr UINT ID_VIEW_PREVIOUS_SERIES = 32783;
inline constexpr UINT ID_VIEW_CINE = 32784;
inline constexpr UINT ID_EDIT_COPY = 57634;
// The status bar's pane of the window the picture is shown with.
inline constexpr UINT ID_INDICATOR_WINDOW = 32780;

inline constexpr int IDC_CENTER_SLIDER = 1000;
inline constexpr int IDC_WIDTH_SLIDER = 1001;
inline constexpr int IDC_CENTER_TEXT = 1002;
inline constexpr int IDC_WIDTH_TEXT = 1003;
inline constexpr int IDC_CENTER_MIN = 1004;
inline constexpr int IDC_CENTER_MAX = 1005;
inline constexpr int IDC_WIDTH_MIN = 1006;
inline constexpr int IDC_WIDTH_MAX = 1007;
inline constexpr int IDC_NEGA = 1008;
// The tag window's search field and tree.
inline constexpr int IDC_TAG_SEARCH = 1010;
inline constexpr int IDC_TAG_TREE = 1011;

inline constexpr UINT_PTR kPanelTimer = 100;
inline constexpr UINT kPanelTimerMs = 100;
// The main frame's timer of cine.
inline constexpr UINT_PTR kCineTimer = 101;
