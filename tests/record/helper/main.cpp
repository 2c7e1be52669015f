// A station's recorder in a process of its own, killed by the test that runs it:
//   record_station_helper DB STATION SERIAL
// stores one record with the outbox, prints "stored SEQ" once it is durable, and then waits
// for the signal that ends it.

#include <unistd.h>

#include <cstdio>

#include "record/Recorder.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: record_station_helper DB STATION SERIAL\n");
        return 2;
    }
    CRecorder recorder({.path = argv[1], .retention = {}, .outbox = true, .onStored = {}});
    const std::string problem = recorder.Start();
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    SPartRecord record;
    record.id = NewRecordId();
    record.station = argv[2];
    record.cardId = "SIM-CARD-1";
    record.texts = {{"serial", argv[3]}};
    record.parts = 1;
    record.endUtcMs = NowUtcMs();
    record.startUtcMs = record.endUtcMs - 1000;
    recorder.Add(record);
    if (!recorder.Flush(10000)) {
        std::fprintf(stderr, "not stored\n");
        return 1;
    }
    std::printf("stored %lld\n", static_cast<long long>(recorder.StoredCount()));
    std::fflush(stdout);
    for (;;) {
        pause();
    }
}
