// Timing for the benchmark hosts: a microsecond clock, and rounds that time
// two sides alternately so a busy machine slows both alike.
//
// Each round gives one time for each side and their ratio (library / floor).
// A round of pairs (Round) takes the median of each side and the median of
// the pairs' own ratios, each pairing two times taken next to each other: on
// a busy machine a call slowed by another process then makes neither the
// round's time nor its ratio. A line gives the median of each side, the
// median ratio and the spread of the rounds' ratios (lowest and highest):
//   NAME<TAB>LIBRARY_US<TAB>FLOOR_US<TAB>RATIO<TAB>MIN<TAB>MAX<TAB>NOTE
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host_util.h"

namespace bench {

inline double Now() {
    static const double per_us = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart) / 1e6;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / per_us;
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One round's pairs, each side's time in microseconds (below 0: it failed).
struct Round {
    std::vector<double> library, floor;

    void Add(double library_us, double floor_us) {
        library.push_back(library_us);
        floor.push_back(floor_us);
    }
    bool Failed() const {
        for (size_t i = 0; i < library.size(); ++i) {
            if (library[i] < 0 || floor[i] < 0) return true;
        }
        return false;
    }
    double Ratio() const {
        std::vector<double> ratios;
        for (size_t i = 0; i < library.size(); ++i) {
            if (floor[i] > 0) ratios.push_back(library[i] / floor[i]);
        }
        return Median(ratios);
    }
};

struct Rounds {
    std::vector<double> library, floor, ratios;

    void Add(double library_us, double floor_us, double ratio) {
        library.push_back(library_us);
        floor.push_back(floor_us);
        if (ratio > 0) ratios.push_back(ratio);
    }
    void Add(double library_us, double floor_us) {
        Add(library_us, floor_us, floor_us > 0 ? library_us / floor_us : 0);
    }
    void Add(const Round& round) { Add(Median(round.library), Median(round.floor), round.Ratio()); }

    double Low() const { return ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end()); }
    double High() const { return ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end()); }

    void Print(const char* name, const char* note) const {
        double low = Low(), high = High();
        std::printf("%s\t%.1f\t%.1f\t%.2f\t%.2f\t%.2f\t%s\n", name, Median(library), Median(floor), Median(ratios), low,
                    high, note);
        std::fflush(stdout);
    }
};

// Rounds of `pairs` pairs, the own side against the base side (each a time
// in microseconds, below 0 when it failed), each side first in every other
// pair, until `rounds` are done or budget_us is spent (one round at least).
// Each round is announced to the hosts' watcher under name. The rounds run,
// or -1 when a side failed.
template <typename Own, typename Base>
int TimeRounds(const char* name, int pairs, int rounds, double budget_us, Own own_side, Base base_side, Rounds* timed) {
    const double start = Now();
    int r = 0;
    for (; r < rounds && (r == 0 || Now() - start < budget_us); ++r) {
        host::HostEnter(name);
        Round round;
        for (int i = 0; i < pairs; ++i) {
            double own, base;
            if ((r * pairs + i) % 2 == 0) {
                own = own_side();
                base = base_side();
            } else {
                base = base_side();
                own = own_side();
            }
            round.Add(own, base);
        }
        if (round.Failed()) return -1;
        timed->Add(round);
    }
    return r;
}

// One progress line on standard error, so a run that stops names where.
inline void Progress(const char* stage, size_t done, size_t total, const char* name) {
    std::fprintf(stderr, "bench %s [%zu/%zu] %s\n", stage, done, total, name);
    std::fflush(stderr);
}

}  // namespace bench
