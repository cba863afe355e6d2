// Decoding that may end the process it runs in, as a codec library's
// assertion on damaged data does, run in a child process of its own: the
// child writes the samples into memory it shares with the caller and exits,
// and however it ends, the caller lives on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

// How the child ended.
enum class ChildEnd {
    kDone,     // the work succeeded; its output is the caller's
    kFailed,   // the work answered failure
    kAborted,  // a signal, or a status the work does not give, ended it
    kNotRun,   // no memory to share or no process to run it in
};

// Writes `bytes` bytes of output into the buffer it is given; false for a
// failure.
using ChildWork = bool (*)(void* context, std::uint8_t* output);

// Runs work(context, ...) in a forked child, which may claim `memory` bytes
// beyond those it starts with (as many as it likes in a sanitizer's build),
// and on kDone copies its `bytes` bytes of output to `output`. The child is a copy of the caller's one calling
// thread: the work must touch nothing another thread may hold a lock on
// (malloc is safe), and the child leaves by _exit, flushing nothing.
ChildEnd DecodeInChild(std::size_t bytes, std::uint64_t memory, ChildWork work, void* context, std::uint8_t* output);

// The same for a callable of `std::uint8_t* output` that answers bool.
template <class Work>
ChildEnd DecodeInChild(std::size_t bytes, std::uint64_t memory, Work& work, std::uint8_t* output)
{
    return DecodeInChild(
        bytes, memory, [](void* context, std::uint8_t* out) { return (*static_cast<Work*>(context))(out); }, &work,
        output);
}

}  // namespace vesk
