#ifndef ORLABRIX_FRAME_WORKERBASE_H
#define ORLABRIX_FRAME_WORKERBASE_H

#include <QObject>

namespace orlabrix {

// A QObject base for work that reports its end through Finished(). Internal: not
// exported, and nothing in the library creates one yet.
class WorkerBase : public QObject
{
    Q_OBJECT
public:
    explicit WorkerBase(QObject* parent = nullptr);
    ~WorkerBase() override;

Q_SIGNALS:
    void Finished();
};

} // namespace orlabrix

#endif // ORLABRIX_FRAME_WORKERBASE_H
