#include "sim/documents/SimShape.h"

#include "sim/documents/SimEllipse.h"
#include "sim/documents/SimFilledShape.h"
#include "sim/documents/SimPolyline.h"
#include "sim/documents/SimRectangle.h"
#include "sim/documents/SimTextShape.h"

namespace sim {

std::unique_ptr<CBaseShape> ShapeFromJson(const Json& json, std::string& error) {
    if (!json.is_object()) {
        error = "a shape is not an object";
        return nullptr;
    }
    const auto kind = json.find("kind");
    if (kind == json.end() || !kind->is_number_integer()) {
        error = "\"kind\" is missing or not an integer";
        return nullptr;
    }
    switch (kind->get<int64_t>()) {
        case kKindPolyline:
            return CSimPolyline::FromJson(json, error);
        case kKindRectangle:
            return CSimRectangle::FromJson(json, error);
        case kKindEllipse:
            return CSimEllipse::FromJson(json, error);
        case CBaseShape::kKindText:
            return CSimTextShape::FromJson(json, error);
        case CBaseShape::kKindFilled:
            return CSimFilledShape::FromJson(json, error);
        default:
            error = "unknown kind " + std::to_string(kind->get<int64_t>());
            return nullptr;
    }
}

void DeleteShapes(std::vector<CBaseShape*>& shapes) {
    for (CBaseShape* shape : shapes) {
        if (shape && shape->GetShapeKind() == CBaseShape::kKindFilled) {
            static_cast<CFilledShape*>(shape)->FreeShapeList(1);
        }
        delete shape;
    }
    shapes.clear();
}

bool ReadCommonMembers(const Json& json, ISimShape& shape, std::string& error) {
    const auto pen = json.find("pen");
    if (pen != json.end()) {
        if (!pen->is_number_integer() || pen->get<int64_t>() < 0 || pen->get<int64_t>() > 255) {
            error = "\"pen\" is not a pen number 0..255";
            return false;
        }
        shape.SetPenIndex(pen->get<int>());
    }
    const auto visible = json.find("visible");
    if (visible != json.end()) {
        if (!visible->is_boolean()) {
            error = "\"visible\" is not a bool";
            return false;
        }
        shape.SetVisible(visible->get<bool>());
    }
    return true;
}

bool IsCoordinate(const Json& value) {
    if (!value.is_number())
        return false;
    const double v = value.get<double>();
    return v >= -kMaxCoordinate && v <= kMaxCoordinate;
}

bool PointFromJson(const Json& value, tagPathPoint& point) {
    if (!value.is_array() || value.size() != 2 || !IsCoordinate(value[0]) ||
        !IsCoordinate(value[1]))
        return false;
    point.x = value[0].get<double>();
    point.y = value[1].get<double>();
    return true;
}

bool ReadPoint(const Json& json, const char* member, tagPathPoint& point, std::string& error) {
    const auto it = json.find(member);
    if (it == json.end() || !PointFromJson(*it, point)) {
        error = std::string("\"") + member + "\" must be [x, y] with coordinates within +-1e6 mm";
        return false;
    }
    return true;
}

bool ReadNumber(const Json& json, const char* member, double& value, std::string& error) {
    const auto it = json.find(member);
    if (it == json.end() || !IsCoordinate(*it)) {
        error = std::string("\"") + member + "\" is missing or not a number within +-1e6";
        return false;
    }
    value = it->get<double>();
    return true;
}

Json PointToJson(const tagPathPoint& point) {
    return Json::array({point.x, point.y});
}

}  // namespace sim
