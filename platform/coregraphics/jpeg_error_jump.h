// The decoder's error handling as every JPEG reader here uses it: an error
// jumps back to the reader's setjmp instead of ending the process, and the
// decoder's warnings are not printed.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace StandIn::CoreGraphics {

struct JpegErrorJump
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;

    // Makes `info` report through this; setjmp(jump) must be called before
    // any call that may fail.
    void Install(jpeg_decompress_struct& info)
    {
        info.err = jpeg_std_error(&manager);
        manager.error_exit = Fail;
        manager.output_message = Silence;
    }

private:
    [[noreturn]] static void Fail(j_common_ptr common)
    {
        std::longjmp(reinterpret_cast<JpegErrorJump*>(common->err)->jump, 1);
    }
    static void Silence(j_common_ptr) {}
};

} // namespace StandIn::CoreGraphics
