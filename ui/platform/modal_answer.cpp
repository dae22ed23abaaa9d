/*
 * Holds the one answerer and the history of questions put to it; with no answerer set, nothing is
 * recorded.
 */
#include "ui/platform/modal_answer.h"

static ModalAnswerer &Answerer()
{
    static ModalAnswerer answerer;
    return answerer;
}

void SetModalAnswerer(ModalAnswerer answerer) { Answerer() = std::move(answerer); }

std::vector<ModalRecord> &ModalHistory()
{
    static std::vector<ModalRecord> history;
    return history;
}

std::optional<int> AskModalAnswerer(ModalRecord &record)
{
    if (!Answerer())
        return std::nullopt;
    std::optional<int> answer = Answerer()(record);
    // Copied after the answer, so the history includes the answerer's changes.
    ModalRecord kept = record;
    kept.window = nullptr;
    ModalHistory().push_back(kept);
    return answer;
}
