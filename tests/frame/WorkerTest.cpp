#include "frame/DelegateWorker.h"

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QSignalSpy>

using orlabrix::DelegateWorker;
using orlabrix::WorkerBase;

TEST(Worker, BothClassesReportTheBaseClassName)
{
    WorkerBase base;
    DelegateWorker delegate;
    EXPECT_STREQ(base.metaObject()->className(), "orlabrix::WorkerBase");
    EXPECT_STREQ(delegate.metaObject()->className(), "orlabrix::WorkerBase");
}

TEST(Worker, MetaObjectDeclaresOnlyTheFinishedSignal)
{
    const QMetaObject& meta = WorkerBase::staticMetaObject;
    ASSERT_EQ(meta.methodCount() - meta.methodOffset(), 1);
    const QMetaMethod finished = meta.method(meta.methodOffset());
    EXPECT_EQ(finished.methodSignature(), QByteArray("Finished()"));
    EXPECT_EQ(finished.methodType(), QMetaMethod::Signal);
    EXPECT_EQ(finished.access(), QMetaMethod::Public);
    EXPECT_EQ(meta.propertyCount() - meta.propertyOffset(), 0);
    EXPECT_EQ(meta.enumeratorCount() - meta.enumeratorOffset(), 0);
    EXPECT_EQ(meta.classInfoCount() - meta.classInfoOffset(), 0);
    EXPECT_EQ(meta.constructorCount(), 0);
}

TEST(Worker, ParentOwnsTheWorker)
{
    QObject parent;
    auto* worker = new DelegateWorker(&parent);
    EXPECT_EQ(worker->parent(), &parent);
    QSignalSpy destroyed(worker, &QObject::destroyed);
    delete worker;
    EXPECT_EQ(destroyed.count(), 1);
    EXPECT_TRUE(parent.children().isEmpty());
}
