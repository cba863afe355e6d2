// vesk_dump: prints the element tree of one DICOM file.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "dump/dump_element_list.h"
#include "dump/dump_text.h"
#include "dump/messages.h"
#include "vesk/dicom/dicom_file.h"
#include "vesk/dicom/locale_text.h"
#include "vesk/dicom/messages.h"

namespace {

// The exit status, unless standard output could not take everything: a
// dump that did not arrive whole is a failure, said on standard error.
int Finish(int status)
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "vesk_dump: %s\n", std::strerror(errno ? errno : EIO));
        return 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    // The locale chooses only the character set texts are shown in, except
    // in the text form, which is UTF-8 throughout.
    std::setlocale(LC_CTYPE, "");
    int next = 1;
    const bool as_text = argc >= 2 && (std::strcmp(argv[1], "--text") == 0 || std::strcmp(argv[1], "-t") == 0);
    if (as_text) ++next;
    const vesk::CLocaleText text = as_text ? vesk::CLocaleText::Utf8() : vesk::CLocaleText(stdout);
    auto say = [&text](const char* sjis) { std::printf("%s\n", text(sjis).c_str()); };

    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        say(vesk::text::kDumpHelp);
        return Finish(0);
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vesk_dump %s\n", VESK_VERSION);
        return Finish(0);
    }
    // "--" ends the options: what follows is a file name, whatever it looks like.
    const char* path = argc > next ? argv[next] : nullptr;
    if (path && std::strcmp(path, "--") == 0) path = argc > next + 1 ? argv[next + 1] : nullptr;
    if (!path) {
        say(vesk::text::kDumpUsage);
        return Finish(1);
    }
    // A large buffer: a dump is many short lines.
    static char out_buffer[1 << 16];
    std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);

    CDicomFile file;
    file.SetBrokenTagSink([&say](const CTag& tag) {
        say(vesk::text::kBrokenTag);
        std::printf("%s\n", vesk::BrokenTagLine(tag).c_str());
    });
    CResult result = file.Load(path);
    if (result.IsSuccess()) result = as_text ? DumpText(file.GetRoot()) : DumpElementList(file.GetRoot());
    if (result.IsError()) {
        say(result.GetFirstMessage().c_str());
        // What failed in detail (a transfer syntax, a count of bytes), for
        // the one who looks into it; standard output keeps the user's text.
        const auto& messages = result.GetMessages();
        for (std::size_t i = 1; i < messages.size(); ++i)
            std::fprintf(stderr, "vesk_dump: %s\n", messages[i].GetText());
        return Finish(1);
    }
    return Finish(0);
}
