// The common part of the simulated host's shapes: pen, visibility, selection, the lock that
// lets the device service's threads read a shape while the user-interface thread works on
// it, and the JSON form of the document file (docs/document-format.md).
#pragma once

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/BaseShape.h"
#include "host/FilledShape.h"
#include "sim/documents/SimGeometry.h"

namespace sim {

using Json = nlohmann::ordered_json;

// Operations the simulated document and its file format perform on the sim's own shapes.
class ISimShape {
public:
    virtual ~ISimShape() = default;
    virtual void SetSelected(bool bSelected) = 0;
    virtual void SetVisible(bool bVisible) = 0;
    virtual void SetPenIndex(int nPen) = 0;
    // Moves the shape by (dx, dy) document units.
    virtual void Move(double dx, double dy) = 0;
    // The shape as a member of the document file's "shapes" array.
    virtual Json ToJson() const = 0;
};

// Shape kinds of the sim beyond those the library knows (CBaseShape::kKind...).
constexpr int kKindPolyline = 1;
constexpr int kKindRectangle = 2;
constexpr int kKindEllipse = 3;

// Builds a shape from its JSON form. Returns null and a message in `error` (naming the
// member at fault) when the object is not a valid shape.
std::unique_ptr<CBaseShape> ShapeFromJson(const Json& json, std::string& error);

// Deletes a shape list the way its owner must: filled shapes release their fill lines first.
void DeleteShapes(std::vector<CBaseShape*>& shapes);

// The common members; Base is CBaseShape or CFilledShape. Derived classes supply the
// geometry; every geometry access runs under the shape's lock.
template <class Base>
class CSimShapeT : public Base, public ISimShape {
public:
    bool IsVisible() const override {
        std::lock_guard lock(m_mutex);
        return m_bVisible;
    }
    bool IsSelected() const override {
        std::lock_guard lock(m_mutex);
        return m_bSelected;
    }
    int GetPenIndex() const override {
        std::lock_guard lock(m_mutex);
        return m_nPen;
    }
    void GetOutLinePath(std::vector<tagPathData>& paths) override {
        std::lock_guard lock(m_mutex);
        for (Points& points : OutlineLocked())
            paths.push_back(MakePath(std::move(points)));
    }
    void GetOutRectPath(std::vector<tagPathData>& paths) override {
        std::lock_guard lock(m_mutex);
        Points corners = RectCorners(RectangleLocked());
        corners.push_back(corners.front());
        tagPathData path = MakePath(std::move(corners));
        path.m_bClosed = true;
        paths.push_back(path);
    }
    RectF GetRectangle() const override {
        std::lock_guard lock(m_mutex);
        return RectangleLocked();
    }
    void PrepareBeforeMark(tagMarkCtlData, int) override {}
    void CleanupAfterMark(int, int, tagMarkCtlData) override {}
    void UpdateToNewShape() override {}
    void ClearMarkBuff() override {}

    void SetSelected(bool bSelected) override {
        std::lock_guard lock(m_mutex);
        m_bSelected = bSelected;
    }
    void SetVisible(bool bVisible) override {
        std::lock_guard lock(m_mutex);
        m_bVisible = bVisible;
    }
    void SetPenIndex(int nPen) override {
        std::lock_guard lock(m_mutex);
        m_nPen = nPen;
    }
    void Move(double dx, double dy) override {
        std::lock_guard lock(m_mutex);
        MoveLocked(dx, dy);
    }
    Json ToJson() const override {
        std::lock_guard lock(m_mutex);
        Json json = {{"kind", this->GetShapeKind()}, {"pen", m_nPen}, {"visible", m_bVisible}};
        GeometryToJsonLocked(json);
        return json;
    }

protected:
    // The outline polylines; closed ones repeat their first point at the end.
    virtual std::vector<Points> OutlineLocked() const = 0;
    virtual void MoveLocked(double dx, double dy) = 0;
    virtual void GeometryToJsonLocked(Json& json) const = 0;
    // The bounding rectangle; by default the bounds of the outline.
    virtual RectF RectangleLocked() const {
        std::vector<tagPathData> paths;
        for (Points& points : OutlineLocked())
            paths.push_back(MakePath(std::move(points)));
        return PathBounds(paths);
    }

    tagPathData MakePath(Points points) const {
        tagPathData path;
        path.m_points = std::move(points);
        path.m_nPenIndex = m_nPen;
        return path;
    }

    mutable std::mutex m_mutex;
    int m_nPen = 0;
    bool m_bVisible = true;
    bool m_bSelected = false;
};

using CSimShape = CSimShapeT<CBaseShape>;

// Reads the members every shape has ("pen", "visible") into a new shape.
bool ReadCommonMembers(const Json& json, ISimShape& shape, std::string& error);
// The largest coordinate or length (mm) a document may hold. No marking field comes near it;
// beyond it, sums of coordinates and spacings lose the precision the geometry loops rely on.
constexpr double kMaxCoordinate = 1e6;
// A JSON number within +-kMaxCoordinate.
bool IsCoordinate(const Json& value);
// Reads "[x, y]" from a JSON value; false when it is not a pair of coordinates.
bool PointFromJson(const Json& value, tagPathPoint& point);
// Reads the member "[x, y]"; false, with a message, when missing or out of range.
bool ReadPoint(const Json& json, const char* member, tagPathPoint& point, std::string& error);
// Reads a number member within +-kMaxCoordinate; false, with a message, otherwise.
bool ReadNumber(const Json& json, const char* member, double& value, std::string& error);
Json PointToJson(const tagPathPoint& point);

}  // namespace sim
