#include "frame/DelegateWorker.h"

namespace orlabrix {

DelegateWorker::DelegateWorker(QObject* parent) : WorkerBase(parent) {}

DelegateWorker::~DelegateWorker() = default;

} // namespace orlabrix
