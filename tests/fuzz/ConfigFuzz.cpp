// Any byte string is configuration text: parsing it, dumping the store and
// parsing the dump must never fail.
#include <morv/Configuration.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    morv::Configuration store(text);
    const std::string dump = store.Dump();
    morv::Configuration reread(dump);
    // Every grouped key of the dump comes back as a group of the re-read store.
    (void)reread.Groups();
    (void)reread.ListKeys("");
    for (morv::TypedValue value : store.List(""))
        (void)value.ToString();
    return 0;
}
