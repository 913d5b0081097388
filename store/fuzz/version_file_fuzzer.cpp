// Any bytes as the updater's version file: every value reads within its size and the version
// number is a finite number.
#include "fuzz_support.h"
#include "version_file.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IniText store = Ini_New(1);
    fuzz::read_in_memory(store, data, size);
    for (netupdate::VersionItem item : {netupdate::version_number_item, netupdate::installer_address_item,
                                        netupdate::message_item, netupdate::installer_digest_item}) {
        const std::string value = netupdate::version_value(store, item);
        fuzz::check(value.size() < static_cast<std::size_t>(netupdate::version_value_size), "value beyond its size");
        fuzz::check(std::isfinite(netupdate::version_text_number(value)), "a version number that is not finite");
    }
    fuzz::check(std::isfinite(netupdate::version_number(store)), "a version number that is not finite");
    Ini_Dispose(store);
    return 0;
}
