#!/usr/bin/env bash
# The library's dynamic symbol table: the interface is there, internals are not.
set -euo pipefail
library=$1
compress_library=$2
symbols=$(nm -DC --defined-only "$library")
status=0

required=(
  'orlabrix::PathUtils::Exists(std::__cxx11::basic_string<wchar_t'
  'orlabrix::PathUtils::EnsureFolderExists('
  'orlabrix::PathUtils::DeleteFile('
  'orlabrix::PathUtils::DeleteFolder('
  'orlabrix::PathUtils::ClearFolder('
  'orlabrix::PathUtils::GetAppDataLocalAppFolderPath['
  'orlabrix::PathUtils::GetAppDataLocalFolderPath['
  'orlabrix::PathUtils::GetComponentCacheFolderPath['
  'orlabrix::PathUtils::GetThumbnailCacheFolderPath['
  'orlabrix::PathUtils::GetComponentEditingFolderPath['
  'orlabrix::PathUtils::s_appDataLocalFolderPath'
  'orlabrix::PathUtils::s_appDataLocalAppFolderPath'
  'orlabrix::PathUtils::s_componentCacheFolderPath'
  'orlabrix::PathUtils::s_thumbnailCacheFolderPath'
  'orlabrix::PathUtils::s_componentEditingFolderPath'
  'orlabrix::HardwareUtils::s_deviceId'
  'orlabrix::HardwareUtils::s_operationSystem'
  'orlabrix::HardwareUtils::s_resolution'
  'orlabrix::KraZipUtils::KraZipUtils()'
  'orlabrix::KraZipUtils::~KraZipUtils()'
  'orlabrix::HardwareUtils::HardwareUtils()'
  'orlabrix::HardwareUtils::HardwareUtils(orlabrix::HardwareUtils const&)'
  'orlabrix::HardwareUtils::operator=(orlabrix::HardwareUtils const&)'
  'orlabrix::HardwareUtils::~HardwareUtils()'
  'orlabrix::UrlEncoder::UrlEncoder()'
  'orlabrix::UrlEncoder::UrlEncoder(orlabrix::UrlEncoder const&)'
  'orlabrix::UrlEncoder::operator=(orlabrix::UrlEncoder const&)'
  'orlabrix::UrlEncoder::~UrlEncoder()'
  'orlabrix::PathUtils::GetComponentDownloadFilePath('
  'orlabrix::PathUtils::GetComponentXmlDownloadFilePath('
  'orlabrix::PathUtils::GetThumbnailDownloadFilePath('
  'orlabrix::PathUtils::GetProjectComponentEditingFolderPath('
  'orlabrix::PathUtils::GetProjectComponentEditingComponentFilePath('
  'orlabrix::PathUtils::GetProjectComponentEditingLegendThumbnailFilePath('
  'orlabrix::KraZipUtils::GetCategoryGuid('
  'orlabrix::KraZipUtils::GetFamilyParametersXml('
  'orlabrix::KraZipUtils::GetProjectAppInfo('
  'orlabrix::KraZipUtils::UpdateFamilyParameterXml('
  'orlabrix::PackageCheck::Check('
  'orlabrix::KraZipUtils::UpdateFailureCode('
  'orlabrix::KraZipUtils::UpdateFailureText['
  'orlabrix::CipherUtils::GetBytesMd5[abi:cxx11](QByteArray const&)'
  'orlabrix::CipherUtils::GetFileMd5('
  'orlabrix::CipherUtils::ToMd5('
  'orlabrix::HardwareUtils::GetDeviceId['
  'orlabrix::HardwareUtils::GetOperationSystem['
  'orlabrix::HardwareUtils::GetResolution['
  'orlabrix::UrlEncoder::Encode(QString const&, QString const&)'
  'vtable for orlabrix::KraZipUtils'
  'vtable for orlabrix::HardwareUtils'
  'vtable for orlabrix::UrlEncoder'
)
for symbol in "${required[@]}"; do
  if ! grep -qF -- "$symbol" <<<"$symbols"; then
    echo "not exported: $symbol"
    status=1
  fi
done

# Nothing of ours but the public classes: no workers, no helpers.
leaked=$(grep -E 'orlabrix::' <<<"$symbols" \
  | grep -vE 'orlabrix::(PathUtils|KraZipUtils|PackageCheck|CipherUtils|HardwareUtils|UrlEncoder)(::|$| |\b)' || true)
if [ -n "$leaked" ]; then
  echo "exported but internal:"
  echo "$leaked"
  status=1
fi

# The zip component exports its classes, and the layout functions that only the Tools
# library calls (their header is not installed), and nothing else. Judged by each
# symbol's own name: a function that merely takes a ZipInput is no member of it.
# Read once: grep -q closing a pipe early would make nm fail under pipefail.
compress_symbols=$(nm -DC --defined-only "$compress_library")
compress_leaked=$(grep -E 'orlabrix::' <<<"$compress_symbols" \
  | grep -vE '^[0-9a-fA-F]* [A-Za-z] ((typeinfo|typeinfo name|vtable) for )?orlabrix::((Cancellation|ZipInput|ZipOutput|ZipUpdate)::|(GetArchiveLayout|GetArchiveLayoutReopening|OpenZipFileLaidOut)\()' || true)
if [ -n "$compress_leaked" ]; then
  echo "exported by the zip component but internal:"
  echo "$compress_leaked"
  status=1
fi
grep -qF 'orlabrix::ZipInput::TakeCurrentEntry(' <<<"$compress_symbols" \
  || { echo "not exported: orlabrix::ZipInput::TakeCurrentEntry"; status=1; }
grep -qF 'orlabrix::Cancellation::SetCancellationFlag(' <<<"$compress_symbols" \
  || { echo "not exported: orlabrix::Cancellation::SetCancellationFlag"; status=1; }
exit $status
