// Resource and control numbers of the window program.
#pragma once

constexpr unsigned IDM_ABOUTBOX = 0x0010;
constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDS_ABOUTBOX = 101;
constexpr unsigned IDD_MAIN = 102;
constexpr unsigned IDR_POPUP = 103;
constexpr unsigned IDR_MAINFRAME = 128;
constexpr unsigned IDD_INFO = 130;
constexpr unsigned IDD_GOTO = 131;

constexpr int IDC_SCROLLBAR = 1000;
constexpr int IDC_LOAD = 1012;
constexpr int IDC_PICTURE = 1015;
constexpr int IDC_INFO = 1016;
constexpr int IDC_LIST = 1017;
constexpr int IDC_LINE1 = 1020;
constexpr int IDC_LINE2 = 1021;
constexpr int IDC_LINE3 = 1022;
constexpr int IDC_LINE4 = 1023;
constexpr int IDC_LINE5 = 1024;  // the container line of the "Details" page
// The main dialog's own controls: they share numbers with the sheet's lines
// above (1021, 1022), which live in another dialog, so they never meet.
constexpr int IDC_DEMUX = 1021;
constexpr int IDC_STATUS = 1022;
constexpr int IDC_GOTO_TEXT = 1030;
constexpr int IDC_ABOUT_TEXT = 1032;
constexpr int IDC_PICTURE_VIEW = 1031;
// The main template's one control without a number of its own.
constexpr int IDC_STATUS_GROUP = -1;

constexpr unsigned ID_SAVE_TGA = 32771;
constexpr unsigned ID_SHOW_FIELDS = 32772;
constexpr unsigned ID_GOTO_FRAME = 32773;
constexpr unsigned ID_NEXT_FRAME = 32780;
constexpr unsigned ID_PREV_FRAME = 32781;
constexpr unsigned ID_NEXT_IFRAME = 32782;
constexpr unsigned ID_PREV_IFRAME = 32783;
constexpr unsigned ID_PLAY = 32784;
constexpr unsigned ID_BITRATE = 32790;
constexpr unsigned ID_RANGE_START = 32800;
constexpr unsigned ID_RANGE_END = 32801;
constexpr unsigned ID_RANGE_CLEAR = 32802;
constexpr unsigned ID_RANGE_SAVE = 32803;
constexpr unsigned ID_COPY_FRAME = 32774;
constexpr unsigned ID_FILE_OPEN = 0xE101;
constexpr unsigned ID_APP_EXIT = 0xE141;
constexpr unsigned ID_APP_ABOUT = 0xE140;
// The context menu's "Recent" files, newest first.
constexpr unsigned ID_RECENT_FIRST = 0xE110;
constexpr int kRecentFileCount = 8;
