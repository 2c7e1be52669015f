#pragma once
// One polyline to trace (red light) or mark, in document units with Y growing upwards.

#include <vector>

struct tagPathPoint {
    double x = 0.0;
    double y = 0.0;
};

struct tagPathData {
    std::vector<tagPathPoint> m_points;  // consecutive points are joined
    bool m_bClosed = false;              // true: the last point joins the first
    int m_nPenIndex = 0;
};
