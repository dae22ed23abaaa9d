/*
 * Builds an output as an ordered list of source ranges and literal bytes, with same-length
 * replacements kept apart by source offset, then streams it to a target. Pieces are queued in
 * output order. Patches may come in any order before writing, since they are laid over each block
 * after it is read; one shows only where a queued range covers its offset.
 */
#include "cut/cut_plan.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/progress.h"
#include "output/safe_output.h"

const char kCutCancelled[] = "Cut cancelled";

void CutPlan::AddRange(int64_t offset, int64_t size)
{
    if (size <= 0)
        return;
    // A range that starts where the last one ends extends it: 100+50, then 150+30, becomes one
    // piece of 80 bytes at 100.
    if (!pieces.empty() && pieces.back().bytes.empty() && pieces.back().offset + pieces.back().size == offset) {
        pieces.back().size += size;
        return;
    }
    CutPiece p;
    p.offset = offset;
    p.size = size;
    pieces.push_back(p);
}

void CutPlan::AddBytes(const std::vector<uint8_t> &bytes)
{
    // A piece with no bytes counts as a source range, so an empty vector must not be queued.
    if (bytes.empty())
        return;
    CutPiece p;
    p.bytes = bytes;
    pieces.push_back(p);
}

void CutPlan::Patch(int64_t offset, const std::vector<uint8_t> &bytes)
{
    if (bytes.empty())
        return;
    int64_t from = offset, to = offset + (int64_t)bytes.size();
    // Every patch that touches [from, to) is folded into one.
    auto it = patches.upper_bound(from);
    // Stored patches don't overlap, so only the nearest one starting at or before from can reach
    // it. With 4 bytes stored at 10, a new patch at 14 touches them and both become one.
    if (it != patches.begin()) {
        auto before = std::prev(it);
        if (before->first + (int64_t)before->second.size() >= from)
            it = before;
    }
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> met;
    while (it != patches.end() && it->first <= to) {
        met.emplace_back(it->first, std::move(it->second));
        it = patches.erase(it);
    }
    for (const auto &m : met) {
        from = std::min(from, m.first);
        to = std::max(to, m.first + (int64_t)m.second.size());
    }
    // No gap is left in merged, as each patch met touches or overlaps the new one. The new bytes
    // are copied last so that they win.
    std::vector<uint8_t> merged((size_t)(to - from));
    for (const auto &m : met)
        std::copy(m.second.begin(), m.second.end(), merged.begin() + (m.first - from));
    std::copy(bytes.begin(), bytes.end(), merged.begin() + (offset - from));
    patches.emplace(from, std::move(merged));
}

int64_t CutPlan::Size() const
{
    int64_t n = 0;
    for (const CutPiece &p : pieces)
        n += p.bytes.empty() ? p.size : (int64_t)p.bytes.size();
    return n;
}

namespace {

// Blocks larger than the output's buffer go to the file mostly without a copy.
constexpr size_t kBlock = 4u << 20;

// Lays the patches that reach into [offset, offset + n) over block.
void ApplyPatches(const CutPlan &plan, int64_t offset, uint8_t *block, size_t n)
{
    int64_t end = offset + (int64_t)n;
    // The patch before the block may run into it: of 10 bytes at 4090, the last 4 land at the
    // start of a block at 4096.
    auto it = plan.patches.upper_bound(offset);
    if (it != plan.patches.begin())
        --it;
    for (; it != plan.patches.end() && it->first < end; ++it) {
        int64_t from = std::max(offset, it->first);
        int64_t to = std::min(end, it->first + (int64_t)it->second.size());
        if (from < to)
            memcpy(block + (from - offset), it->second.data() + (from - it->first), (size_t)(to - from));
    }
}

}  // namespace

std::string WriteCutPlan(const CutPlan &plan, int sourceFd, const char *target)
{
    SafeOutput out;
    if (OutputOpen(&out, target, sourceFd) != OutputStatus::ok)
        return OutputFailureText(out);
    std::vector<uint8_t> block(kBlock);
    int64_t total = plan.Size(), done = 0, next = 0;
    auto fail = [&](const std::string &text) {
        OutputDiscard(&out);
        return text;
    };
    if (!OutputReserve(&out, (uint64_t)total))
        return fail(OutputFailureText(out));
    for (const CutPiece &p : plan.pieces) {
        if (!p.bytes.empty()) {
            if (!OutputWrite(&out, p.bytes.data(), p.bytes.size()))
                return fail(OutputFailureText(out));
            done += (int64_t)p.bytes.size();
            continue;
        }
        for (int64_t at = p.offset; at < p.offset + p.size;) {
            if (ReportProgress(&next, kProgressBytes, done, total))
                return fail(kCutCancelled);
            size_t want = (size_t)std::min<int64_t>((int64_t)kBlock, p.offset + p.size - at);
            // pread leaves the descriptor's own file offset alone. It may return less than asked,
            // so patching and both counters go by got and the loop fetches the rest.
            ssize_t got = pread(sourceFd, block.data(), want, at);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return fail(got < 0 ? std::string("cannot read the source: ") + strerror(errno)
                                    : std::string("the source file ended early"));
            ApplyPatches(plan, at, block.data(), (size_t)got);
            if (!OutputWrite(&out, block.data(), (size_t)got))
                return fail(OutputFailureText(out));
            at += got;
            done += got;
        }
    }
    if (OutputCommit(&out) != OutputStatus::ok)
        return OutputFailureText(out);
    // The target is committed by now, so a stop request from the hook is ignored.
    ReportProgress(&next, 1, total, total);
    return "";
}
