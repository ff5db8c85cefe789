/*
 * Converts between UTF-8 and code points for networked strings, and between object pointers and
 * ids for RPC arguments. Text is decoded when a NetworkString is written into words and encoded
 * again when it is read. An object argument leaves as its id and is looked up through the
 * receiving runner.
 */
#include "platform/net/NetValues.h"

#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"

namespace hw {

std::vector<std::uint32_t> DecodeUtf8(std::string_view text) {
    constexpr std::uint32_t kReplacement = 0xFFFD;
    std::vector<std::uint32_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t len = c < 0x80             ? 1
                          : (c & 0xE0) == 0xC0 ? 2
                          : (c & 0xF0) == 0xE0 ? 3
                          : (c & 0xF8) == 0xF0 ? 4
                                               : 0;
        // The lead byte gives its payload bits, then each continuation byte adds six: C3 A9 starts
        // as 3 and becomes (3 << 6) | 0x29 = 0xE9.
        std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
        bool ok = len > 0 && i + len <= text.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        // Smallest code point allowed per length, which rejects overlong forms: C0 80 decodes to
        // 0, below 0x80.
        static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        out.push_back(ok ? cp : kReplacement);
        // After a failure only one byte is skipped, so a valid character right behind a broken
        // lead byte is still found.
        i += ok ? len : 1;
    }
    return out;
}

std::string EncodeUtf8(std::span<const std::uint32_t> codePoints) {
    std::string out;
    for (std::uint32_t cp : codePoints) {
        // Surrogates and values past 0x10FFFF have no UTF-8 form.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

NetworkObject* ResolveRpcObject(NetworkRunner* runner, NetworkId id) {
    // Id 0 is what a null object is written as, so it comes back as nullptr without a lookup.
    return runner && id.IsValid() ? runner->FindObject(id) : nullptr;
}

void RpcCodec<NetworkObject*>::Write(RpcWriter& w, const NetworkObject* o) {
    w.U32(o ? o->Id().raw : 0);
}

}  // namespace hw
