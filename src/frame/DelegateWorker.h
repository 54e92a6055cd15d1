#ifndef ORLABRIX_FRAME_DELEGATEWORKER_H
#define ORLABRIX_FRAME_DELEGATEWORKER_H

#include "frame/WorkerBase.h"

namespace orlabrix {

// Deliberately without Q_OBJECT: it shares WorkerBase's meta-object, so Qt reports
// its class name as "orlabrix::WorkerBase".
class DelegateWorker : public WorkerBase
{
public:
    explicit DelegateWorker(QObject* parent = nullptr);
    ~DelegateWorker() override;
};

} // namespace orlabrix

#endif // ORLABRIX_FRAME_DELEGATEWORKER_H
