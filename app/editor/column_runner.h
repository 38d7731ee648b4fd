#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "quenmar/worksheet/results_column.h"

namespace quenmar {

// The answers of one worksheet text, with the names known after its last line.
struct ColumnAnswers {
    quint64 request = 0;
    std::vector<TLineAnswer> lines;
    std::vector<std::string> knownNames;
};

// Works out the results column on a thread of its own, so the window never waits for it. A new
// request abandons the one in progress; only the answers of the latest request are delivered.
class ColumnRunner : public QObject {
    Q_OBJECT
public:
    explicit ColumnRunner(QObject* Parent = nullptr);
    ~ColumnRunner() override;

    // Asks for the answers of Text (the document's raw text, its lines joined by paragraph
    // separators) from Start; returns the
    // request's number, which answered() carries.
    quint64 request(QString Text, TColumnStart Start, char DecimalSeparator);

signals:
    void answered(std::shared_ptr<const ColumnAnswers> Answers);

private:
    struct Request {
        quint64 number;
        QString text;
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
