// Fuzz entry for the WS-Discovery readers: every input is read as a discovery
// answer and as a metadata answer, and whatever they accept must keep the bounds
// the readers promise. Built with libFuzzer when clang is there
// (build/tests/fuzz/fuzz_wsd_messages CORPUS_DIR); the unit tests run it over the
// seed corpus and hostile variants of it.

#include "platform/smb/WsdMessages.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace smb::wsd;
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    if (std::optional<Reply> reply = parseReply(input)) {
        if (reply->matches.empty() || int(reply->matches.size()) > kMaxMatches || reply->relatesTo.isEmpty())
            std::abort();
        for (const Match& m : reply->matches)
            if (m.endpoint.isEmpty() || m.endpoint.size() > kMaxField || m.xaddrs.join(QLatin1Char(' ')).size() > kMaxField)
                std::abort();
    }
    if (std::optional<ComputerName> name = parseMetadata(input)) {
        if (name->name.isEmpty() || name->name.size() > kMaxComputerName || name->group.isEmpty() ||
            name->group.size() > kMaxGroupName)
            std::abort();
    }
    return 0;
}
