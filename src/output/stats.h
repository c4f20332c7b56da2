#pragma once

#include <array>
#include <cstdint>

#include "base/text.h"

namespace qav {

// Per-application counters: entry 0 a total where one is kept, 1..5 the applications.
using AppCounts = std::array<std::int32_t, 6>;

// EntReportRunStatus1: whether a report run is in progress (a stop request clears it).
enum RunStatus : std::int8_t { kRunIdle = 0, kRunInProgress = 1 };

// What a run found, counted per application. Cleared when a run starts and when a report
// is cleared.
struct qavGlobStatsR {
    std::uint8_t qavReportMode = 0;
    std::int8_t EntReportRunStatus1 = 0;
    AppCounts EntSysSel4rept{};
    std::array<BText<25>, 6> EntSysName;
    AppCounts EntXTotal{};
    AppCounts EntXInscope{};
    AppCounts NumberofGroupsBelongedTo{};
    AppCounts UsersWithManagers{};
    AppCounts UsersWithoutManagers{};
    AppCounts NonDormantUsers{};
    AppCounts DormantUsersOldLL{};
    AppCounts DormantUsersNLO{};
    AppCounts DisabledUsers{};
    AppCounts ElevatedPrivUsers{};
    AppCounts IDVtoEntXmatches{};
    AppCounts IDVtoEntinvalidMatchVal{};
    AppCounts IDVtoEntXorphans{};
    AppCounts IDVtoEntXdups{};
    AppCounts EntXtoIDVmatches{};
    AppCounts EnttoIDVinvalidMatchVal{};
    AppCounts EntXtoIDVorphans{};
    AppCounts EntXtoIDVdups{};
    AppCounts IDVimpactEntX{};
    AppCounts EntXimpactIDV{};
    AppCounts IDVEntimpactTots{};
    AppCounts IDVimpactEntXaccnt{};
    AppCounts EntXimpactIDVaccnt{};
    AppCounts QAVaccntTotal{};
    AppCounts AccntCtrlIDVactEntinact{};
    AppCounts AccntCtrlEntactIDVinact{};
    AppCounts AccntCtrlbothIDVEntinact{};
    std::int32_t RepTotalsAccntCtrl = 0;
    std::int32_t RepTotalsMatchOrphIDV2ENT = 0;
    std::int32_t RepTotalsMatchOrphENT2IDV = 0;
    std::int32_t RepTotalsBusRulesIDVsourcematchaccnt = 0;
    std::int32_t RepTotalsBusRulesIDVsourcematch = 0;
    std::int32_t RepTotalsBusRulesIDVsourcematchbill = 0;
    std::int32_t ReportTotal = 0;
    std::int32_t ReportBillTotal = 0;
    std::array<std::uint8_t, 6> InclinRepIDVtoEntX{};
    std::array<std::uint8_t, 6> InclinRepEntXtoIDV{};
    std::array<std::uint8_t, 6> EntRepObjectCounted{};
    BText<25> qavRepCtrlReportDateStart;
    BText<25> qavRepCtrlReportDateStop;
};

}  // namespace qav
