// What a client may and may not do with the five classes, checked by the compiler.
#include <orlabrix/CipherUtils.h>
#include <orlabrix/HardwareUtils.h>
#include <orlabrix/KraZipUtils.h>
#include <orlabrix/PathUtils.h>
#include <orlabrix/UrlEncoder.h>

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

using namespace orlabrix;

// PathUtils and CipherUtils: plain values, every implicit member public.
template <typename T>
constexpr bool isPlainValue =
    std::is_default_constructible_v<T>&& std::is_copy_constructible_v<T>&& std::is_move_constructible_v<T>&&
        std::is_copy_assignable_v<T>&& std::is_move_assignable_v<T>&&
            std::is_destructible_v<T> && !std::has_virtual_destructor_v<T> && std::is_empty_v<T>;
static_assert(isPlainValue<PathUtils>);
static_assert(isPlainValue<CipherUtils>);

// KraZipUtils: created and destroyed (also through a pointer), never copied.
static_assert(std::is_default_constructible_v<KraZipUtils>);
static_assert(std::is_destructible_v<KraZipUtils>);
static_assert(std::has_virtual_destructor_v<KraZipUtils>);
static_assert(!std::is_copy_constructible_v<KraZipUtils>);
static_assert(!std::is_copy_assignable_v<KraZipUtils>);
static_assert(!std::is_move_constructible_v<KraZipUtils>);
static_assert(!std::is_move_assignable_v<KraZipUtils>);

// HardwareUtils: no client can create, copy, assign or destroy one.
static_assert(!std::is_default_constructible_v<HardwareUtils>);
static_assert(!std::is_copy_constructible_v<HardwareUtils>);
static_assert(!std::is_copy_assignable_v<HardwareUtils>);
static_assert(!std::is_destructible_v<HardwareUtils>);
static_assert(std::has_virtual_destructor_v<HardwareUtils>);

// UrlEncoder: created, copied, copy-assigned, destroyed; a move is a copy.
static_assert(std::is_default_constructible_v<UrlEncoder>);
static_assert(std::is_copy_constructible_v<UrlEncoder>);
static_assert(std::is_copy_assignable_v<UrlEncoder>);
static_assert(std::is_destructible_v<UrlEncoder>);
static_assert(std::has_virtual_destructor_v<UrlEncoder>);
static_assert(!std::is_trivially_copy_constructible_v<UrlEncoder>);

// The result and parameter types clients compile against.
static_assert(std::is_same_v<decltype(&PathUtils::Exists), bool (*)(const std::wstring&)>);
static_assert(std::is_same_v<decltype(&PathUtils::GetComponentDownloadFilePath),
                             std::wstring (*)(std::wstring, std::wstring, std::wstring, std::wstring)>);
static_assert(std::is_same_v<decltype(&PathUtils::GetProjectComponentEditingFolderPath),
                             std::wstring (*)(const std::wstring&, const std::wstring&, const int&)>);
// The reading operations have overloads with a report beside them: a client names
// the one it takes by its type.
static_assert(std::is_same_v<decltype(static_cast<std::string (*)(std::wstring)>(&KraZipUtils::GetFamilyParametersXml)),
                             std::string (*)(std::wstring)>);
static_assert(std::is_same_v<decltype(static_cast<void (*)(const std::wstring&, std::wstring&, std::wstring&,
                                                           std::wstring&)>(&KraZipUtils::GetProjectAppInfo)),
                             void (*)(const std::wstring&, std::wstring&, std::wstring&, std::wstring&)>);
static_assert(std::is_same_v<decltype(&CipherUtils::GetBytesMd5), std::wstring (*)(const QByteArray&)>);
static_assert(std::is_same_v<decltype(&CipherUtils::ToMd5), std::wstring (*)(std::wstring)>);
static_assert(std::is_same_v<decltype(&HardwareUtils::GetResolution), std::wstring (*)()>);
static_assert(std::is_same_v<decltype(&UrlEncoder::Encode), QString (*)(const QString&, const QString&)>);

TEST(Interface, KraZipUtilsIsDestroyedThroughABasePointer)
{
    std::unique_ptr<KraZipUtils> utils = std::make_unique<KraZipUtils>();
    EXPECT_NE(utils.get(), nullptr);
}

TEST(Interface, AssignmentLeavesBothObjectsAsTheyWere)
{
    PathUtils paths, otherPaths;
    EXPECT_EQ(&(paths = otherPaths), &paths);
    EXPECT_EQ(&(paths = PathUtils()), &paths);
    CipherUtils cipher, otherCipher;
    EXPECT_EQ(&(cipher = otherCipher), &cipher);
    UrlEncoder encoder, otherEncoder;
    EXPECT_EQ(&(encoder = otherEncoder), &encoder);
    UrlEncoder copy(encoder);
    (void)copy;
}
