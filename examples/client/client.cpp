// A client that includes every public header and calls into the library.
#include <orlabrix/CipherUtils.h>
#include <orlabrix/HardwareUtils.h>
#include <orlabrix/KraZipUtils.h>
#include <orlabrix/PathUtils.h>
#include <orlabrix/UrlEncoder.h>

#include <memory>

int main()
{
    std::unique_ptr<orlabrix::KraZipUtils> zip = std::make_unique<orlabrix::KraZipUtils>();
    orlabrix::UrlEncoder encoder;
    orlabrix::UrlEncoder copy(encoder);
    (void)copy;
    return orlabrix::PathUtils::Exists(std::wstring()) ? 1 : 0;
}
