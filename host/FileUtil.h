#pragma once
// The host's document file reading and writing (".orz" / ".orzx"), reached through static
// functions that forward to the implementation the host installs with SetImpl.

#include <vector>

#include "host/RectF.h"
#include "platform/text/CString.h"

class CBaseShape;
class CDocParam;

class CFileUtil {
public:
    virtual ~CFileUtil() = default;

    // Installs the host's implementation (null: none). The caller keeps ownership.
    static void SetImpl(CFileUtil* pImpl);

    // Reads a document file and appends its shapes, in file order (a leading CDocParam
    // included), to shapes; the caller owns them. False (nothing appended) when the file
    // cannot be read or no implementation is installed.
    static bool LoadOrz(const CString& strPath, std::vector<CBaseShape*>& shapes);
    // Writes pDocParam (may be null) and the shapes as a document file; false on failure.
    static bool SaveOrz(const CString& strPath, CDocParam* pDocParam,
                        const std::vector<CBaseShape*>& shapes);
    // Union of the shapes' rectangles (null entries and empty rectangles skipped); a zero
    // rectangle when there is none.
    static RectF CalcShapesRectf(const std::vector<CBaseShape*>& shapes);

protected:
    virtual bool OnLoadOrz(const CString& strPath, std::vector<CBaseShape*>& shapes) = 0;
    virtual bool OnSaveOrz(const CString& strPath, CDocParam* pDocParam,
                           const std::vector<CBaseShape*>& shapes) = 0;
};
