// The Shift-JIS texts of the library, the image conversion, vesk_png and
// the viewer: each decodes from code page 932 to the Japanese text it
// stands for.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "dump/messages.h"
#include "png/messages.h"
#include "vesk/dicom/messages.h"
#include "vesk/image/messages.h"
#include "viewer/messages.h"

namespace {

// Converts CP932 bytes to UTF-8; a conversion error is reported in `error`.
std::string Cp932ToUtf8(const std::string& sjis, std::string& error)
{
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        error = std::string("iconv_open: ") + std::strerror(errno);
        return {};
    }
    std::string in = sjis;
    std::string out(in.size() * 4 + 16, '\0');
    char* in_ptr = in.data();
    std::size_t in_left = in.size();
    char* out_ptr = out.data();
    std::size_t out_left = out.size();
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
        error = std::string("iconv: ") + std::strerror(errno) + " at byte " + std::to_string(in.size() - in_left);
    }
    iconv_close(cd);
    out.resize(out.size() - out_left);
    return out;
}

struct TextRow {
    const char* name;
    const char* sjis;
    std::size_t size;  // of the array, terminator included
    const char* utf8;
};

void PrintTo(const TextRow& row, std::ostream* os)
{
    *os << row.name;
}

// One text a line.
// clang-format off
#define ROW(constant, utf8) TextRow{#constant, vesk::text::constant, sizeof(vesk::text::constant), utf8}

const TextRow kTexts[] = {
    ROW(kNoMessage, "エラーメッセージはセットされてません"),
    ROW(kFileNotOpen, "ファイルを開いてません"),
    ROW(kBadReaderState, "変な内部状態になってます"),
    ROW(kOpenFailed, "ファイルのオープンに失敗しました"),
    ROW(kAlreadyOpen, "既にファイルを開いています"),
    ROW(kNotBound, "CPerserがBindされてない"),
    ROW(kSearchElementFailed, "CElement::SearchElement()に失敗"),
    ROW(kGetSequenceFailed, "CElement::zGetSequence()に失敗"),
    ROW(kNoItemDelimiter, "シーケンスタグの開始デリミタが見つかりません"),
    ROW(kNestingTooDeep, "シーケンスの入れ子が深すぎます"),
    ROW(kBadItemIndex, "インデックス番号が不適当です"),
    ROW(kNotHeadNode, "シーケンスの先頭要素ではありません"),
    ROW(kNoEndNode, "重大なエラー。CElement::CreateElement()で、シーケンス終了要素が見つかりませんでした。"),
    ROW(kBrokenTag, "[壊れたタグ]"),
    ROW(kDumpUsage, "DICOMファイルを指定して"),
    ROW(kDumpHelp, "使い方: vesk_dump [--text | -t] [--] ファイル\nDICOMファイルのデータ要素を、シーケンスの項目の中の要素も含めて、1行に1つずつ表示します。\n行の形式: (グループ,エレメント) [VR] 長さ 値の先頭8バイト(16進)\n--text (-t): 人が読む形で表示します。行の形式: (グループ,エレメント) VR 値の数 名前 値。項目は (fffe,e000) Item #n、入れ子は字下げで示します。値は文字セットに従って読み、UTF-8で出力します。\n終了ステータス: 0 表示を終えた、1 ファイル名がない、ファイルを開けない、解析できない、または書き込めない\n--help この説明、--version 版を表示します。-- の後の引数は、-で始まってもファイル名です。"),
    ROW(kValueChanged, "ファイルの内容が読み込みの後で変わりました"),
    ROW(kValueRange, "値の範囲外は読めません"),
    ROW(kInflateFailed, "データセットを展開できません"),
    ROW(kBadFragments, "圧縮された画素データの断片が壊れています"),
    ROW(kBadFrames, "圧縮された画素データをフレームに分けられません"),
    ROW(kUnsupportedBits, "CDIBitsConverterはallocate_bitsが8,16以外のデータはサポートしてません"),
    ROW(kUnsupportedSamples, "CDIBitsConverterはsamples_per_pixelが1,3以外のデータはサポートしてません"),
    ROW(kUnsupportedRgb16, "CDIBitsConverterはsamples_per_pixelが3でallocate_bitsが16のデータはサポートしてません"),
    ROW(kUndecodableFrame, "圧縮された画素データを展開できません"),
    ROW(kNoData, "読み込みに成功したと思ったけど、データが取得できない？？？"),
    ROW(kMissingTags, "表示に必要なタグが見つかりません"),
    ROW(kCompressedPixels, "圧縮された画素データは表示できません"),
    ROW(kPixelsTooShort, "画素データが画像の大きさに足りません"),
    ROW(kImageTooLarge, "画像が大きすぎます"),
    ROW(kBadPalette, "カラーパレットを読めません"),
    ROW(kFrameBufferTooSmall, "フレームを受け取るバッファが小さすぎます"),
    ROW(kSegmentedPalette, "区分されたカラーパレットは表示できません"),
    ROW(kFrameIndicator, "ﾌﾚｰﾑ"),
    ROW(kInfoBirthDate, "生年月日"),
    ROW(kInfoSex, "性別"),
    ROW(kScanReading, "読み込み中"),
    ROW(kScanNotImages, "ファイルは画像ではありません"),
    ROW(kTextComma, "、"),
    ROW(kNoDicomImages, "DICOM画像が見つかりません"),
    ROW(kInfoSeries, "シリーズ"),
    ROW(kInfoInstance, "画像"),
    ROW(kInfoSliceLocation, "位置"),
    ROW(kInfoSliceThickness, "厚さ"),
    ROW(kTagWindowTitle, "タグ一覧"),
    ROW(kTagSearchCue, "タグ・名前・値で検索"),
    ROW(kTagColumn, "タグ"),
    ROW(kNameColumn, "名前"),
    ROW(kLengthColumn, "長さ"),
    ROW(kValueColumn, "値"),
    ROW(kPngUsage, "使い方: vesk_png [--frame N] [--size S] [--window 中心,幅 | --preset N | --auto] [--] ファイル 出力.png"),
    ROW(kPngHelp, "使い方: vesk_png [--frame N] [--size S] [--window 中心,幅 | --preset N | --auto] [--] ファイル 出力.png\nDICOMファイルの画像の1フレームを、ビューアが表示するとおりにPNGファイルに書き出します。\n--frame N 書き出すフレーム(0から、既定は0)\n--size S S×Sに収まるように縮小します(拡大はしません)\n--window 中心,幅 このウィンドウで書き出します。単位はファイルの単位で、リスケールする画像ではCTのHUなどのモダリティの単位です(例: --window 40,400)\n--preset N ファイルのN番目のウィンドウ(1から)で書き出します\n--auto フレームの最小値から最大値までのウィンドウで書き出します\nウィンドウの指定は1つまでです。指定しなければ、ビューアが最初に表示するファイルのウィンドウです。\n終了ステータス: 0 書き出した、1 書き出せなかった(理由は標準エラーに表示します)\n--help この説明、--version 版を表示します。-- の後の引数は、-で始まってもファイル名です。"),
    ROW(kNoSuchFrame, "そのフレームはありません"),
    ROW(kNoSuchWindow, "その番号のウィンドウはファイルにありません"),
    ROW(kPngWriteFailed, "PNGファイルを書き出せません"),
    ROW(kViewerHelp, "使い方: vesk_viewer [ファイルまたはフォルダ]...\nDICOMファイルの画像を表示し、ウィンドウ中心と幅、Negaを変えます。ウィンドウはファイルの単位(リスケールのあるファイルではCTのHUなどの値)で表示し、パネルのスライダーは画素の保存値の単位です。\nファイルはコマンドラインで指定するか、メニューの開くで選ぶか、ウィンドウにドロップします。フォルダ、DICOMDIR、複数のファイルは、その中の画像をシリーズに分け、スライスの順に並べて開きます。\nキーとマウス:\n  ホイール、Shift+ホイール  上下、左右にスクロール\n  左ボタンのドラッグ  画像を動かす\n  右ボタンのドラッグ  上下で中心、左右で幅を変える\n  Ctrl+0 全体を表示、1 等倍、Ctrl++ 拡大、Ctrl+- 縮小、Ctrl+ホイール ポインタの位置で拡大・縮小\n  Page Down、Page Up、Home、End  シリーズの次、前、最初、最後の画像(マルチフレームのファイルはフレーム)\n  Ctrl+Page Down、Ctrl+Page Up  次、前のシリーズ\n  P  シリーズを再生(もう一度押すと止める)\n  F2-F9  表示 > ウィンドウの1-8番目の項目(ファイルのウィンドウ、CTの標準値、自動)\n  Ctrl+C  表示している画像をクリップボードにコピー\n  Ctrl+I  タグ一覧を表示\n  I  患者・検査・シリーズの情報を画像の四隅に表示(もう一度押すと消す)\n  Ctrl+O  ファイルを開く\n  Ctrl+Shift+O  フォルダを開く\n終了ステータス: 0\n--help この説明、--version 版を表示します。"),
};

#undef ROW
// clang-format on

class MessageTextTest : public ::testing::TestWithParam<TextRow> {};

TEST_P(MessageTextTest, DecodesFromCodePage932)
{
    const TextRow& row = GetParam();
    // No NUL inside the array: the whole text reaches a NUL-terminated copy.
    ASSERT_EQ(std::strlen(row.sjis) + 1, row.size);
    std::string error;
    const std::string decoded = Cp932ToUtf8(std::string(row.sjis, row.size - 1), error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(decoded, row.utf8);
}

INSTANTIATE_TEST_SUITE_P(AllTexts, MessageTextTest, ::testing::ValuesIn(kTexts),
                         [](const ::testing::TestParamInfo<TextRow>& test_case) {
                             return std::string(test_case.param.name + 1);  // without the leading k
                         });

// The converter itself: a Shift-JIS text is not left as it is, and a damaged
// one is refused, so a pass above means the bytes really are code page 932.
TEST(MessageTextConversionTest, ConverterDecodesAndRejects)
{
    std::string error;
    EXPECT_EQ(Cp932ToUtf8("\x83\x5e\x83\x4f", error), "タグ");
    EXPECT_EQ(error, "");
    Cp932ToUtf8("\x83", error);
    EXPECT_NE(error, "");
}

}  // namespace
