#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "quenmar/worksheet/results_column.h"

namespace quenmar {

// The variables known after the last line, upper case: as a set, and as a sorted list. Each
// change of them is numbered, and tells the names that came or went since the one before.
struct KnownNames {
    QSet<QString> set;
    QStringList list;
    quint64 number = 0;
    QStringList changed;
};

// The answers of one worksheet text. Lines are Compute's lines: a block of the document that holds
// line separators (Shift+Return) is several lines to Compute, and so to the column.
struct ColumnAnswers {
    quint64 request = 0;
    std::vector<TLineAnswer> lines;
    // The index in lines of each block's first line; empty when every block is one line.
    std::vector<int> blockStarts;
    // The lines that show an error, in order: the first is where Compute would stop.
    std::vector<int> errorLines;
    // The same object from one answer to the next while the names stay the same.
    std::shared_ptr<const KnownNames> known;
};

// An edit of the document's blocks: Removed blocks from First on gave way to Blocks.
struct BlockEdit {
    int first = 0;
    int removed = 0;
    QStringList blocks;
};

// Works out the results column on a thread of its own, so the window never waits for it. The
// thread keeps its own copy of the document's blocks, brought up to date by the edits each request
// carries, so no request copies the whole text. A new request abandons the one in progress; only
// the answers of the latest request are delivered.
class ColumnRunner : public QObject {
    Q_OBJECT
public:
    explicit ColumnRunner(QObject* Parent = nullptr);
    ~ColumnRunner() override;

    // Asks for the answers of the blocks after Edits, from Start; returns the request's number,
    // which answered() carries. Edits not yet taken by the thread are kept for the next request.
    quint64 request(std::vector<BlockEdit> Edits, TColumnStart Start, char DecimalSeparator);

signals:
    void answered(std::shared_ptr<const ColumnAnswers> Answers);

private:
    struct Request {
        quint64 number;
        std::vector<BlockEdit> edits;
        TColumnStart start;
        char separator;
    };
    void work();

    std::mutex lock;
    std::condition_variable wake;
    std::optional<Request> pending;
    quint64 lastNumber = 0;
    bool stopping = false;
    std::atomic<bool> abandon{false};
    std::thread worker;
};

}  // namespace quenmar
