// The simulated host's document files (".orz", ".orzx"; docs/document-format.md): the
// CFileUtil implementation the station installs, and the format's encoder and decoder.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/DocParam.h"
#include "host/FileUtil.h"

namespace sim {

class CSimDocFile : public CFileUtil {
public:
    static constexpr int kVersion = 1;
    // The largest document file a load reads: far above any real document, far below what
    // would exhaust the station's memory. A larger one is refused before it is read.
    static constexpr uint64_t kMaxFileBytes = 64ull << 20;

    // The whole file for a document-parameter record (may be null) and the shapes. A kind-21
    // record inside `shapes` is written as the document parameters when pDocParam is null
    // and skipped otherwise; shapes that are not the sim's own are skipped.
    static std::string Encode(const CDocParam* pDocParam, const std::vector<CBaseShape*>& shapes);
    // Decodes a whole file into new shapes (a CDocParam first when the file has one); the
    // caller owns them. False, nothing appended and a message in `error` for a damaged file.
    static bool Decode(const std::string& bytes, std::vector<CBaseShape*>& shapes,
                       std::string& error);

    // The message of the last refused load or failed save (empty when the last one worked).
    std::wstring LastError() const;
    // Why the last load of the file at strPath was refused; empty when it was not.
    std::wstring RefusalOf(const CString& strPath) const;

protected:
    bool OnLoadOrz(const CString& strPath, std::vector<CBaseShape*>& shapes) override;
    bool OnSaveOrz(const CString& strPath, CDocParam* pDocParam,
                   const std::vector<CBaseShape*>& shapes) override;

private:
    void SetLastError(const std::wstring& error);
    void SetRefusal(const CString& strPath, const std::wstring& error);

    mutable std::mutex m_mutex;
    std::wstring m_strLastError;
    std::map<std::wstring, std::wstring> m_refusals;  // path -> why its last load was refused
};

// CRC-32 (IEEE, as zip and PNG use it).
uint32_t Crc32(std::string_view bytes);

}  // namespace sim
