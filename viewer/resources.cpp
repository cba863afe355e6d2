// The resources of vesk_viewer: menu and accelerators 128, the string
// table, the About box (100), the window/level panel (130), icon 128 and the
// version record. Japanese texts are Shift-JIS bytes; their UTF-8 form is
// beside each for reading.
#include "viewer/resources.h"

#include "platform/resources.h"
#include "viewer/resource_icon.h"
#include "viewer/resource_ids.h"

namespace {

// The resource tables keep their layout.
// clang-format off
const ResourceSet kResources{
    // Menus
    {{IDR_MAINFRAME,
      {
          {"\xcc\xa7\xb2\xd9(&F)",  // ﾌｧｲﾙ(&F)
           {
               {"\x8aJ\x82\xad(&O)\tCtrl+O", 32771},  // 開く(&O)\tCtrl+O
               {"\x83t\x83H\x83\x8b\x83_\x82\xf0\x8aJ\x82\xad(&D)...\tCtrl+Shift+O", ID_FILE_OPEN_FOLDER},  // フォルダを開く(&D)...\tCtrl+Shift+O
               {nullptr, 0},
               {"\xb1\xcc\xdf\xd8\xb9\xb0\xbc\xae\xdd\x82\xcc\x8fI\x97\xb9(&X)", 57665},  // ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)
           }},
          {"\x95\xd2\x8fW(&E)",  // 編集(&E)
           {
               {"\xba\xcb\xdf\xb0(&C)\tCtrl+C", ID_EDIT_COPY},  // ｺﾋﾟｰ(&C)\tCtrl+C
           }},
          {"\x95\x5c\x8e\xa6(&V)",  // 表示(&V)
           {
               {"\xbd\xc3\xb0\xc0\xbd \xca\xde\xb0(&S)", 59393, false, true},  // ｽﾃｰﾀｽ ﾊﾞｰ(&S)
               {nullptr, 0},
               {"\x91S\x91\xcc\x82\xf0\x95\x5c\x8e\xa6(&F)\tCtrl+0", ID_VIEW_ZOOM_FIT},  // 全体を表示(&F)\tCtrl+0
               {"\x93\x99\x94{(&A)\t1", ID_VIEW_ZOOM_ACTUAL},  // 等倍(&A)\t1
               {"\x8ag\x91\xe5(&I)\tCtrl++", ID_VIEW_ZOOM_IN},  // 拡大(&I)\tCtrl++
               {"\x8fk\x8f\xac(&O)\tCtrl+-", ID_VIEW_ZOOM_OUT},  // 縮小(&O)\tCtrl+-
               {nullptr, 0},
               {"\x83" "E\x83" "B\x83\x93\x83h\x83" "E(&W)", ID_VIEW_WINDOW_MENU, true},  // ウィンドウ(&W)
               {"\x83V\x83\x8a\x81[\x83Y(&R)", ID_VIEW_SERIES_MENU, true},  // シリーズ(&R)
               {"\x8d\xc4\x90\xb6(&P)\tP", ID_VIEW_CINE, false, true},  // 再生(&P)\tP
               {nullptr, 0},
               {"\x83^\x83O\x88\xea\x97\x97(&T)\tCtrl+I", ID_VIEW_TAGS},  // タグ一覧(&T)\tCtrl+I
               {"\x8f\xee\x95\xf1\x82\xcc\x95\x5c\x8e\xa6(&I)\tI", ID_VIEW_INFO, false, true},  // 情報の表示(&I)\tI
           }},
          {"\xcd\xd9\xcc\xdf(&H)",  // ﾍﾙﾌﾟ(&H)
           {
               {"vesk_viewer \x82\xcc\xca\xde\xb0\xbc\xde\xae\xdd\x8f\xee\x95\xf1(&A)...", 57664},  // vesk_viewer のﾊﾞｰｼﾞｮﾝ情報(&A)...
           }},
      }}},
    // Accelerators: the zoom's, the window submenu's first eight items',
    // the tag window's and the overlay's, the folder's, the series' and
    // cine's, the copy's, then the edit commands', which have no handler.
    {{IDR_MAINFRAME,
      {
          {FVIRTKEY | FCONTROL, '0', ID_VIEW_ZOOM_FIT},
          {FVIRTKEY, '1', ID_VIEW_ZOOM_ACTUAL},
          {FVIRTKEY | FCONTROL, VK_OEM_PLUS, ID_VIEW_ZOOM_IN},
          {FVIRTKEY | FCONTROL, VK_ADD, ID_VIEW_ZOOM_IN},
          {FVIRTKEY | FCONTROL, VK_OEM_MINUS, ID_VIEW_ZOOM_OUT},
          {FVIRTKEY | FCONTROL, VK_SUBTRACT, ID_VIEW_ZOOM_OUT},
          {FVIRTKEY, VK_F2, ID_WINDOW_CHOICE_FIRST},
          {FVIRTKEY, VK_F3, ID_WINDOW_CHOICE_FIRST + 1},
          {FVIRTKEY, VK_F4, ID_WINDOW_CHOICE_FIRST + 2},
          {FVIRTKEY, VK_F5, ID_WINDOW_CHOICE_FIRST + 3},
          {FVIRTKEY, VK_F6, ID_WINDOW_CHOICE_FIRST + 4},
          {FVIRTKEY, VK_F7, ID_WINDOW_CHOICE_FIRST + 5},
          {FVIRTKEY, VK_F8, ID_WINDOW_CHOICE_FIRST + 6},
          {FVIRTKEY, VK_F9, ID_WINDOW_CHOICE_FIRST + 7},
          {FVIRTKEY | FCONTROL, 'I', ID_VIEW_TAGS},
          {FVIRTKEY, 'I', ID_VIEW_INFO},
          {FVIRTKEY | FCONTROL | FSHIFT, 'O', ID_FILE_OPEN_FOLDER},
          {FVIRTKEY | FCONTROL, VK_NEXT, ID_VIEW_NEXT_SERIES},
          {FVIRTKEY | FCONTROL, VK_PRIOR, ID_VIEW_PREVIOUS_SERIES},
          {FVIRTKEY, 'P', ID_VIEW_CINE},
          {FVIRTKEY | FCONTROL, 'C', 57634},
          {FVIRTKEY | FCONTROL, VK_INSERT, 57634},
          {FVIRTKEY | FCONTROL, 'V', 57637},
          {FVIRTKEY | FSHIFT, VK_INSERT, 57637},
          {FVIRTKEY | FCONTROL, 'X', 57635},
          {FVIRTKEY | FSHIFT, VK_DELETE, 57635},
          {FVIRTKEY | FCONTROL, 'Z', 57643},
          {FVIRTKEY | FALT, VK_BACK, 57643},
          {FVIRTKEY | FSHIFT, VK_F6, 57681},
      }}},
    // String table: "prompt\ntool tip" for commands.
    {
        {128, "vesk_viewer"},
        {57344, "vesk_viewer"},
        {57345, "\xda\xc3\xde\xa8"},  // ﾚﾃﾞｨ
        {ID_FILE_OPEN_FOLDER, "\x83t\x83H\x83\x8b\x83_\x82\xcc\x92\x86\x82\xcc\x89\xe6\x91\x9c\x82\xf0\x83V\x83\x8a\x81[\x83Y\x82\xc9\x95\xaa\x82\xaf\x82\xc4\x8aJ\x82\xad\n\x83t\x83H\x83\x8b\x83_\x82\xf0\x8aJ\x82\xad"},  // フォルダの中の画像をシリーズに分けて開く\nフォルダを開く
        {ID_VIEW_SERIES_MENU, "\x8aJ\x82\xa2\x82\xc4\x82\xa2\x82\xe9\x83V\x83\x8a\x81[\x83Y\x82\xa9\x82\xe7\x95\\\x8e\xa6\x82\xb7\x82\xe9\x82\xe0\x82\xcc\x82\xf0\x91I\x82\xd4\n\x83V\x83\x8a\x81[\x83Y"},  // 開いているシリーズから表示するものを選ぶ\nシリーズ
        {ID_VIEW_NEXT_SERIES, "\x8e\x9f\x82\xcc\x83V\x83\x8a\x81[\x83Y\x82\xf0\x95\\\x8e\xa6\n\x8e\x9f\x82\xcc\x83V\x83\x8a\x81[\x83Y"},  // 次のシリーズを表示\n次のシリーズ
        {ID_VIEW_PREVIOUS_SERIES, "\x91O\x82\xcc\x83V\x83\x8a\x81[\x83Y\x82\xf0\x95\\\x8e\xa6\n\x91O\x82\xcc\x83V\x83\x8a\x81[\x83Y"},  // 前のシリーズを表示\n前のシリーズ
        {ID_VIEW_CINE, "\x83V\x83\x8a\x81[\x83Y\x82\xcc\x89\xe6\x91\x9c\x82\xf0\x8f\x87\x82\xc9\x8cJ\x82\xe8\x95\xd4\x82\xb5\x95\\\x8e\xa6\x81" "A\x82\xe0\x82\xa4\x88\xea\x93x\x82\xc5\x92\xe2\x8e~\n\x8d\xc4\x90\xb6"},  // シリーズの画像を順に繰り返し表示、もう一度で停止\n再生
        {ID_VIEW_TAGS, "\x83t\x83@\x83" "C\x83\x8b\x82\xcc\x83^\x83O\x82\xf0\x88\xea\x97\x97\x82\xc5\x95\x5c\x8e\xa6\n\x83^\x83O\x88\xea\x97\x97"},  // ファイルのタグを一覧で表示\nタグ一覧
        {ID_VIEW_INFO, "\x8a\xb3\x8e\xd2\x81" "E\x8c\x9f\x8d\xb8\x81" "E\x83V\x83\x8a\x81[\x83Y\x82\xcc\x8f\xee\x95\xf1\x82\xf0\x89\xe6\x91\x9c\x82\xcc\x8el\x8b\xf7\x82\xc9\x95\x5c\x8e\xa6\n\x8f\xee\x95\xf1\x82\xcc\x95\x5c\x8e\xa6"},  // 患者・検査・シリーズの情報を画像の四隅に表示\n情報の表示
        {ID_VIEW_ZOOM_FIT, "\x89\xe6\x91\x9c\x91S\x91\xcc\x82\xf0\x83r\x83\x85\x81[\x82\xc9\x8d\x87\x82\xed\x82\xb9\x82\xc4\x95\x5c\x8e\xa6\n\x91S\x91\xcc\x82\xf0\x95\x5c\x8e\xa6"},  // 画像全体をビューに合わせて表示\n全体を表示
        {ID_VIEW_ZOOM_ACTUAL, "\x89\xe6\x91\x9c\x82\xf0 1 \x89\xe6\x91" "f\x82\xf0 1 \x89\xe6\x91" "f\x82\xc6\x82\xb5\x82\xc4\x95\x5c\x8e\xa6\n\x93\x99\x94{"},  // 画像を 1 画素を 1 画素として表示\n等倍
        {ID_VIEW_ZOOM_IN, "\x89\xe6\x91\x9c\x82\xf0 2 \x94{\x82\xc9\x8ag\x91\xe5\n\x8ag\x91\xe5"},  // 画像を 2 倍に拡大\n拡大
        {ID_VIEW_WINDOW_MENU, "\x83" "E\x83" "B\x83\x93\x83h\x83" "E\x92\x86\x90S\x82\xc6\x95\x9d\x82\xf0\x83t\x83@\x83" "C\x83\x8b\x82\xcc\x92l\x81" "ACT\x82\xcc\x95W\x8f\x80\x92l\x82\xdc\x82\xbd\x82\xcd\x89\xe6\x91" "f\x82\xcc\x94\xcd\x88\xcd\x82\xa9\x82\xe7\x91I\x82\xd4\n\x83" "E\x83" "B\x83\x93\x83h\x83" "E"},  // ウィンドウ中心と幅をファイルの値、CTの標準値または画素の範囲から選ぶ\nウィンドウ
        // The window pane is as wide as this text.
        {ID_INDICATOR_WINDOW, "C -00000.0  W 00000.0 HU"},
        {ID_VIEW_ZOOM_OUT, "\x89\xe6\x91\x9c\x82\xf0\x94\xbc\x95\xaa\x82\xc9\x8fk\x8f\xac\n\x8fk\x8f\xac"},  // 画像を半分に縮小\n縮小
        {57632, "\x91I\x91\xf0\x94\xcd\x88\xcd\x82\xf0\x8f\xc1\x8b\x8e\n\x8f\xc1\x8b\x8e"},  // 選択範囲を消去\n消去
        {57633, "\x82\xb7\x82\xd7\x82\xc4\x8f\xc1\x8b\x8e\n\x82\xb7\x82\xd7\x82\xc4\x8f\xc1\x8b\x8e"},  // すべて消去\nすべて消去
        {57634, "\x91I\x91\xf0\x94\xcd\x88\xcd\x82\xf0\xba\xcb\xdf\xb0\x82\xb5\x82\xc4\xb8\xd8\xaf\xcc\xdf\xce\xde\xb0\xc4\xde\x82\xc9\x95\xdb\x91\xb6\n\xba\xcb\xdf\xb0"},  // 選択範囲をｺﾋﾟｰしてｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存\nｺﾋﾟｰ
        {57635, "\x91I\x91\xf0\x94\xcd\x88\xcd\x82\xf0\x90\xd8\x82\xe8\x8e\xe6\x82\xc1\x82\xc4\xb8\xd8\xaf\xcc\xdf\xce\xde\xb0\xc4\xde\x82\xc9\x95\xdb\x91\xb6\n\x90\xd8\x82\xe8\x8e\xe6\x82\xe8"},  // 選択範囲を切り取ってｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存\n切り取り
        {57636, "\x8ew\x92\xe8\x82\xb5\x82\xbd\x95\xb6\x8e\x9a\x97\xf1\x82\xcc\x8c\x9f\x8d\xf5\n\x8c\x9f\x8d\xf5"},  // 指定した文字列の検索\n検索
        {57637, "\xb8\xd8\xaf\xcc\xdf\xce\xde\xb0\xc4\xde\x82\xcc\x93\xe0\x97" "e\x82\xf0\x93\x5c\x82\xe8\x95t\x82\xaf\n\x93\x5c\x82\xe8\x95t\x82\xaf"},  // ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容を貼り付け\n貼り付け
        {57640, "\x92\xbc\x91O\x82\xc9\x8ds\x82\xc1\x82\xbd\x93\xae\x8d\xec\x82\xf0\x8cJ\x82\xe8\x95\xd4\x82\xb7\n\x8cJ\x82\xe8\x95\xd4\x82\xb5"},  // 直前に行った動作を繰り返す\n繰り返し
        {57641, "\x8ew\x92\xe8\x82\xb5\x82\xbd\x95\xb6\x8e\x9a\x97\xf1\x82\xf0\x91\xbc\x82\xcc\x95\xb6\x8e\x9a\x97\xf1\x82\xc5\x92u\x8a\xb7\n\x92u\x8a\xb7"},  // 指定した文字列を他の文字列で置換\n置換
        {57642, "\xcc\xa7\xb2\xd9\x93\xe0\x82\xcc\x82\xb7\x82\xd7\x82\xc4\x82\xf0\x91I\x91\xf0\n\x82\xb7\x82\xd7\x82\xc4\x91I\x91\xf0"},  // ﾌｧｲﾙ内のすべてを選択\nすべて選択
        {57643, "\x92\xbc\x91O\x82\xc9\x8ds\x82\xc1\x82\xbd\x93\xae\x8d\xec\x82\xf0\x8c\xb3\x82\xc9\x96\xdf\x82\xb7\n\x8c\xb3\x82\xc9\x96\xdf\x82\xb7"},  // 直前に行った動作を元に戻す\n元に戻す
        {57644, "\x92\xbc\x91O\x82\xc9\x8ds\x82\xc1\x82\xbd\x93\xae\x8d\xec\x82\xf0\x8cJ\x82\xe8\x95\xd4\x82\xb7\n\x8cJ\x82\xe8\x95\xd4\x82\xb7"},  // 直前に行った動作を繰り返す\n繰り返す
        {57653, "\x8d\xec\x8b\xc6\x92\x86\x82\xcc\xb3\xa8\xdd\xc4\xde\xb3\x82\xf0\x95\xaa\x8a\x84\n\x95\xaa\x8a\x84"},  // 作業中のｳｨﾝﾄﾞｳを分割\n分割
        {57664, "\xcc\xdf\xdb\xb8\xde\xd7\xd1\x82\xcc\x8f\xee\x95\xf1\x81" "A\xca\xde\xb0\xbc\xde\xae\xdd\x82\xbb\x82\xb5\x82\xc4\x92\x98\x8d\xec\x8c\xa0\x82\xf0\x95\x5c\x8e\xa6\n\xca\xde\xb0\xbc\xde\xae\xdd\x8f\xee\x95\xf1"},  // ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示\nﾊﾞｰｼﾞｮﾝ情報
        {57665, "\xb1\xcc\xdf\xd8\xb9\xb0\xbc\xae\xdd\x82\xf0\x8fI\x97\xb9\x82\xb5\x81" "A\xcc\xa7\xb2\xd9\x82\xcc\x95\xdb\x91\xb6\x82\xf0\x8ew\x8e\xa6\n\x8fI\x97\xb9"},  // ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾌｧｲﾙの保存を指示\n終了
        {57680, "\x8e\x9f\x82\xcc\xb3\xa8\xdd\xc4\xde\xb3\x82\xc9\x90\xd8\x82\xe8\x91\xd6\x82\xa6\x82\xe9\n\x8e\x9f\x82\xcc\xcd\xdf\xb2\xdd"},  // 次のｳｨﾝﾄﾞｳに切り替える\n次のﾍﾟｲﾝ
        {57681, "\x91O\x82\xcc\xb3\xa8\xdd\xc4\xde\xb3\x82\xc9\x90\xd8\x82\xe8\x91\xd6\x82\xa6\x82\xe9\n\x91O\x82\xcc\xcd\xdf\xb2\xdd"},  // 前のｳｨﾝﾄﾞｳに切り替える\n前のﾍﾟｲﾝ
        {59136, "EXT"},
        {59137, "CAP"},
        {59138, "NUM"},
        {59139, "SCRL"},
        {59140, "\x8f\xe3\x8f\x91"},  // 上書
        {59141, "\x8bL\x98^"},  // 記録
        {59142, "\xb6\xc5"},  // ｶﾅ
        {59393, "\xbd\xc3\xb0\xc0\xbd \xca\xde\xb0\x82\xcc \x95\x5c\x8e\xa6/\x94\xf1\x95\x5c\x8e\xa6\n\xbd\xc3\xb0\xc0\xbd \xca\xde\xb0\x82\xcc\x95\x5c\x8e\xa6\x90\xd8\x82\xe8\x91\xd6\x82\xa6"},  // ｽﾃｰﾀｽ ﾊﾞｰの 表示/非表示\nｽﾃｰﾀｽ ﾊﾞｰの表示切り替え
    },
    // Dialogs, in dialog units.
    {
        {IDD_ABOUTBOX, 0, 0, 235, 55, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
         "vesk_viewer\x82\xcc\xca\xde\xb0\xbc\xde\xae\xdd\x8f\xee\x95\xf1",  // vesk_viewerのﾊﾞｰｼﾞｮﾝ情報
         "\x82l\x82r \x82o\x83S\x83V\x83" "b\x83N", 9,  // ＭＳ Ｐゴシック
         {
             {ControlKind::Icon, -1, "128", 11, 17, 20, 20, SS_ICON},
             {ControlKind::Static, -1, "vesk_viewer Version " VESK_VERSION, 40, 10, 119, 8, SS_LEFT | SS_NOPREFIX},
             {ControlKind::Static, -1, "Copyright (C) 2026 vesk", 40, 25, 119, 8, SS_LEFT},
             {ControlKind::PushButton, IDOK, "OK", 178, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         }},
        {IDD_WINDOW_LEVEL, 0, 0, 211, 250,
         WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT,
         "\x83R\x83\x93\x83g\x83\x8d\x81[\x83\x8b",  // コントロール
         "\x82l\x82r \x82o\x83S\x83V\x83" "b\x83N", 9,  // ＭＳ Ｐゴシック
         {
             {ControlKind::Trackbar, IDC_CENTER_SLIDER, "Slider1", 25, 25, 145, 23, TBS_HORZ | TBS_BOTH | TBS_NOTICKS | WS_TABSTOP},
             {ControlKind::Trackbar, IDC_WIDTH_SLIDER, "Slider1", 25, 70, 145, 23, TBS_HORZ | TBS_BOTH | TBS_NOTICKS | WS_TABSTOP},
             {ControlKind::Static, -1, "Window Center:", 20, 10, 50, 10, SS_LEFT | SS_CENTERIMAGE},
             {ControlKind::Static, -1, "Window Width:", 20, 55, 50, 10, SS_LEFT | SS_CENTERIMAGE},
             {ControlKind::Static, IDC_WIDTH_MIN, "0", 0, 75, 25, 10, SS_RIGHT | SS_CENTERIMAGE},
             {ControlKind::Static, IDC_CENTER_MIN, "0", 0, 30, 25, 10, SS_RIGHT | SS_CENTERIMAGE},
             {ControlKind::Static, IDC_CENTER_MAX, "65536", 175, 30, 25, 10, SS_LEFT | SS_CENTERIMAGE},
             {ControlKind::Static, IDC_WIDTH_MAX, "65536", 175, 75, 25, 10, SS_LEFT | SS_CENTERIMAGE},
             {ControlKind::Static, IDC_CENTER_TEXT, "", 75, 10, 35, 10, SS_LEFT | SS_CENTERIMAGE},
             {ControlKind::Static, IDC_WIDTH_TEXT, "", 75, 55, 35, 10, SS_LEFT | SS_CENTERIMAGE},
             {ControlKind::CheckBox, IDC_NEGA, "Nega", 20, 110, 170, 15, BS_AUTOCHECKBOX | WS_TABSTOP},
         }},
    },
    // Icons
    {{IDR_MAINFRAME, {kIcon32, kIcon16}}},
    // Version record: Japanese, Unicode code page.
    {{0, 2, 0, 0},
     {0, 2, 0, 0},
     "vesk_viewer",
     "vesk_viewer MFC \xb1\xcc\xdf\xd8\xb9\xb0\xbc\xae\xdd",  // vesk_viewer MFC ｱﾌﾟﾘｹｰｼｮﾝ
     "vesk_viewer \xb1\xcc\xdf\xd8\xb9\xb0\xbc\xae\xdd",  // vesk_viewer ｱﾌﾟﾘｹｰｼｮﾝ
     0x0411,
     1200},
};
// clang-format on

}  // namespace

const ResourceSet& ViewerResources()
{
    return kResources;
}
