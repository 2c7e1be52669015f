#include "console/ProductionRoutes.h"

#include "console/ConsoleHttp.h"

namespace {

// Records are production data: nothing stays in a cache, and no other page may frame them.
void SetPrivate(httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("X-Content-Type-Options", "nosniff");
}

IProductionQuery::Params ParamsOf(const httplib::Request& req) {
    IProductionQuery::Params params;
    for (const auto& [name, value] : req.params) {
        if (name != "token") {
            params.emplace(name, value);  // the first of a repeated name counts
        }
    }
    return params;
}

void Answer(httplib::Response& res, const IProductionQuery::SAnswer& answer, const char* type) {
    res.status = answer.status;
    res.set_content(answer.body, answer.status == 200 ? type : "text/plain; charset=utf-8");
}

}  // namespace

void RouteProduction(CConsoleHttp& server, IProductionQuery* query) {
    auto data = [query](bool csv) {
        return [query, csv](const httplib::Request& req, httplib::Response& res) {
            SetPrivate(res);
            if (query == nullptr) {
                res.status = 404;
                res.set_content("this station keeps no production record",
                                "text/plain; charset=utf-8");
                return;
            }
            const IProductionQuery::Params params = ParamsOf(req);
            if (csv) {
                res.set_header("Content-Disposition", "attachment; filename=\"production.csv\"");
                Answer(res, query->RecordsCsv(params), "text/csv; charset=utf-8");
            } else {
                Answer(res, query->RecordsJson(params), "application/json");
            }
        };
    };
    server.Get("/production", data(false));
    server.Get("/production.csv", data(true));
}
