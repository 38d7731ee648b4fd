#include "editor/column_runner.h"

#include <QMetaObject>
#include <algorithm>
#include <iterator>

#include "files/latin1_text.h"
#include "quenmar/worksheet/results_column.h"

namespace quenmar {

namespace {

// The column thread's copy of the document: each block's bytes as Compute reads them, with its
// line separators (Shift+Return) kept as line feeds, which no block holds otherwise.
class BlockCopy {
public:
    void apply(const BlockEdit& Edit) {
        const auto first = static_cast<std::size_t>(std::clamp<int>(Edit.first, 0, size()));
        const auto removed = static_cast<std::size_t>(
            std::clamp<int>(Edit.removed, 0, size() - static_cast<int>(first)));
        const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(first);
        const auto to = from + static_cast<std::ptrdiff_t>(removed);
        separated -= static_cast<std::size_t>(std::count_if(from, to, HoldsSeparator));
        bytes.erase(from, to);
        std::vector<std::string> added;
        added.reserve(static_cast<std::size_t>(Edit.blocks.size()));
        for (const QString& block : Edit.blocks) {
            added.push_back(ComputeBytesOf(block));
            for (qsizetype i = 0; i < block.size(); ++i)
                if (block[i] == QChar::LineSeparator) added.back()[static_cast<std::size_t>(i)] = '\n';
            separated += HoldsSeparator(added.back()) ? 1 : 0;
        }
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(first),
                     std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    }

    // Compute's lines: the blocks themselves, or, where a block holds line separators, its
    // pieces between them, with the index of each block's first line in BlockStarts.
    const std::vector<std::string>& lines(std::vector<int>& BlockStarts) {
        BlockStarts.clear();
        if (separated == 0) return bytes;
        split.clear();
        BlockStarts.reserve(bytes.size());
        for (const std::string& block : bytes) {
            BlockStarts.push_back(static_cast<int>(split.size()));
            std::size_t start = 0;
            for (std::size_t end; (end = block.find('\n', start)) != std::string::npos;
                 start = end + 1)
                split.push_back(block.substr(start, end - start));
            split.push_back(block.substr(start));
        }
        return split;
    }

private:
    static bool HoldsSeparator(const std::string& Block) {
        return Block.find('\n') != std::string::npos;
    }
    int size() const { return static_cast<int>(bytes.size()); }

    std::vector<std::string> bytes, split;
    std::size_t separated = 0;
};

}  // namespace

ColumnRunner::ColumnRunner(QObject* Parent) : QObject(Parent) {
    worker = std::thread([this] { work(); });
}

ColumnRunner::~ColumnRunner() {
    {
        const std::lock_guard guard(lock);
        stopping = true;
        abandon = true;
    }
    wake.notify_one();
    worker.join();
}

quint64 ColumnRunner::request(std::vector<BlockEdit> Edits, TColumnStart Start,
                              char DecimalSeparator) {
    {
        const std::lock_guard guard(lock);
        // The edits of a request the thread has not taken yet still have to reach its copy.
        if (pending) {
            pending->edits.insert(pending->edits.end(), std::make_move_iterator(Edits.begin()),
                                  std::make_move_iterator(Edits.end()));
            Edits = std::move(pending->edits);
        }
        pending = Request{++lastNumber, std::move(Edits), std::move(Start), DecimalSeparator};
        abandon = true;
    }
    wake.notify_one();
    return lastNumber;
}

void ColumnRunner::work() {
    // The model keeps its compiled lines from one request to the next; it lives on this thread.
    TResultsColumn column;
    BlockCopy blocks;
    std::vector<std::string> knownBefore;
    auto known = std::make_shared<const KnownNames>();
    // The answers last delivered: the window lets go of them when newer ones come, and they are
    // freed here rather than on its thread.
    std::deque<std::shared_ptr<const ColumnAnswers>> delivered;
    for (;;) {
        Request next;
        {
            std::unique_lock guard(lock);
            wake.wait(guard, [this] { return stopping || pending; });
            if (stopping) return;
            next = std::move(*pending);
            pending.reset();
            abandon = false;
        }
        auto answers = std::make_shared<ColumnAnswers>();
        answers->request = next.number;
        try {
            for (const BlockEdit& edit : next.edits) blocks.apply(edit);
            next.edits.clear();
            const std::vector<std::string>& lines = blocks.lines(answers->blockStarts);
            if (!column.Answer(lines, next.start, next.separator, answers->lines, &abandon))
                continue;
            for (std::size_t i = 0; i < answers->lines.size(); ++i)
                if (answers->lines[i].Kind == TLineAnswer::TKind::Error)
                    answers->errorLines.push_back(static_cast<int>(i));
            // The window is handed the names again only when they changed.
            std::vector<std::string> names = column.KnownNames();
            if (names != knownBefore) {
                auto changed = std::make_shared<KnownNames>();
                changed->list.reserve(static_cast<qsizetype>(names.size()));
                for (const std::string& name : names) changed->list.append(TextOfBytes(name));
                changed->set = QSet<QString>(changed->list.begin(), changed->list.end());
                changed->number = known->number + 1;
                std::vector<std::string> cameOrWent;
                std::set_symmetric_difference(names.begin(), names.end(), knownBefore.begin(),
                                              knownBefore.end(), std::back_inserter(cameOrWent));
                for (const std::string& name : cameOrWent) changed->changed.append(TextOfBytes(name));
                known = std::move(changed);
                knownBefore = std::move(names);
            }
        } catch (const std::exception&) {
            // Out of memory or a name table full: the column shows nothing rather than fail.
            answers->lines.clear();
            answers->blockStarts.clear();
            answers->errorLines.clear();
        }
        answers->known = known;
        delivered.push_back(answers);
        if (delivered.size() > 2) delivered.pop_front();
        QMetaObject::invokeMethod(
            this,
            [this, answers = std::shared_ptr<const ColumnAnswers>(std::move(answers))] {
                if (answers->request == lastNumber) emit answered(answers);
            },
            Qt::QueuedConnection);
    }
}

}  // namespace quenmar
