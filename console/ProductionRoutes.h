#pragma once
// The console's production page: the page itself (/production.html, /production.js), the
// records as JSON (GET /production) and as CSV (GET /production.csv), each with the filters
// of the query: from, to (UTC), card, document, result, text, latest. The routes sit behind
// the console's guard like every other; the records come from the station through
// IProductionQuery, so the console knows nothing of how they are kept.

#include <map>
#include <string>

class CConsoleHttp;

class IProductionQuery {
public:
    // The query's parameters by name, as the request carries them.
    using Params = std::map<std::string, std::string>;
    struct SAnswer {
        int status = 200;  // 400: the parameters are wrong (body says why); 500: the record failed
        std::string body;
    };
    // {"station":..., "records":[...]}: the records the filters pick, newest first (at most
    // "latest", 100 when not given). Called on server threads.
    virtual SAnswer RecordsJson(const Params& params) = 0;
    // The same records as CSV, oldest first (every record the filters pick unless "latest").
    virtual SAnswer RecordsCsv(const Params& params) = 0;

protected:
    ~IProductionQuery() = default;
};

// Adds the page's routes to server; without a query the data routes answer 404.
void RouteProduction(CConsoleHttp& server, IProductionQuery* query);
