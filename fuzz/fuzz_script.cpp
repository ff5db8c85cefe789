// The scripted-input parser (--input FILE): any text gives events or line errors, never a crash.
#include <string_view>

#include "platform/input/ScriptedInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parsed = hw::ParseScript(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)parsed.ErrorText();
    return 0;
}
