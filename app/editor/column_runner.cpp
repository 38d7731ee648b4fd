#include "editor/column_runner.h"

#include <QMetaObject>

#include "latin1_text.h"
#include "quenmar/worksheet/results_column.h"

namespace quenmar {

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

quint64 ColumnRunner::request(QString Text, TColumnStart Start, char DecimalSeparator) {
    {
        const std::lock_guard guard(lock);
        pending = Request{++lastNumber, std::move(Text), std::move(Start), DecimalSeparator};
        abandon = true;
    }
    wake.notify_one();
    return lastNumber;
}

void ColumnRunner::work() {
    // The model keeps its compiled lines from one request to the next; it lives on this thread.
    TResultsColumn column;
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
        // One line per block of the document, as the column shows them.
        const QStringList editorLines = next.text.split(QChar::ParagraphSeparator);
        std::vector<std::string> lines;
        lines.reserve(static_cast<std::size_t>(editorLines.size()));
        for (const QString& line : editorLines) lines.push_back(ComputeBytesOf(line));
        auto answers = std::make_shared<ColumnAnswers>();
        answers->request = next.number;
        try {
            if (!column.Answer(lines, next.start, next.separator, answers->lines, &abandon))
                continue;
        } catch (const std::exception&) {
            // Out of memory or a name table full: the column shows nothing rather than fail.
            answers->lines.clear();
        }
        answers->knownNames = column.KnownNames();
        QMetaObject::invokeMethod(
            this,
            [this, answers = std::shared_ptr<const ColumnAnswers>(std::move(answers))] {
                if (answers->request == lastNumber) emit answered(answers);
            },
            Qt::QueuedConnection);
    }
}

}  // namespace quenmar
