#include "frame/WorkerBase.h"

namespace orlabrix {

WorkerBase::WorkerBase(QObject* parent) : QObject(parent) {}

WorkerBase::~WorkerBase() = default;

} // namespace orlabrix
