#include "master/reconstruction/ProductionOption.h"

#include <quiltmereSDK/CesiumProductionOption.h>
#include <quiltmereSDK/DomDsmProductionOption.h>
#include <quiltmereSDK/LasProductionOption.h>

#include "sdk/HandleAccess.h"

namespace quiltmereSDK {
namespace {

template <class Exported, class Record>
Exported* createOption() {
  return guarded([] { return wrap<Exported, master::ProductionOption>(Record::Create()); });
}

ProductionOption::OptionType typeOf(const ProductionOption* handle) {
  return static_cast<ProductionOption::OptionType>(modelOf(handle)->optionType);
}

auto& recordOf(const CesiumProductionOption* handle) {
  return static_cast<master::CesiumProductionOption&>(*modelOf(handle));
}

auto& recordOf(const DomDsmProductionOption* handle) {
  return static_cast<master::DomDsmProductionOption&>(*modelOf(handle));
}

auto& recordOf(const LasProductionOption* handle) {
  return static_cast<master::LasProductionOption&>(*modelOf(handle));
}

}  // namespace

CesiumProductionOption* CesiumProductionOption::Create() {
  return createOption<CesiumProductionOption, master::CesiumProductionOption>();
}

ProductionOption::OptionType CesiumProductionOption::GetType() const { return typeOf(this); }

double CesiumProductionOption::GetGeometryErrorFactor() const {
  return recordOf(this).geometryErrorFactor;
}

void CesiumProductionOption::SetGetGeometryErrorFactor(double factor) {
  recordOf(this).geometryErrorFactor = factor;
}

DomDsmProductionOption* DomDsmProductionOption::Create() {
  return createOption<DomDsmProductionOption, master::DomDsmProductionOption>();
}

ProductionOption::OptionType DomDsmProductionOption::GetType() const { return typeOf(this); }

double DomDsmProductionOption::GetSamplingDistance() const {
  return recordOf(this).samplingDistance;
}

void DomDsmProductionOption::SetSamplingDistance(double distance) {
  recordOf(this).samplingDistance = distance;
}

bool DomDsmProductionOption::IsMergeImage() const { return recordOf(this).mergeImage; }

void DomDsmProductionOption::SetMergeImage(bool merge) { recordOf(this).mergeImage = merge; }

bool DomDsmProductionOption::HasDSM() const { return recordOf(this).hasDsm; }

void DomDsmProductionOption::SetHasDSM(bool wanted) { recordOf(this).hasDsm = wanted; }

double DomDsmProductionOption::GetDSMDefaultData() const { return recordOf(this).dsmDefaultData; }

void DomDsmProductionOption::SetDSMDefaultData(double height) {
  recordOf(this).dsmDefaultData = height;
}

bool DomDsmProductionOption::HasDOM() const { return recordOf(this).hasDom; }

void DomDsmProductionOption::SetHasDOM(bool wanted) { recordOf(this).hasDom = wanted; }

Rgb<unsigned char> DomDsmProductionOption::GetDOMDefaultData() const {
  return recordOf(this).unTexturedColor;
}

void DomDsmProductionOption::SetDOMDefaultData(const Rgb<unsigned char>& color) {
  recordOf(this).unTexturedColor = color;
}

LasProductionOption* LasProductionOption::Create() {
  return createOption<LasProductionOption, master::LasProductionOption>();
}

ProductionOption::OptionType LasProductionOption::GetType() const { return typeOf(this); }

double LasProductionOption::GetPointSampling() const { return recordOf(this).pointSampling; }

void LasProductionOption::SetPointSampling(double sampling) {
  recordOf(this).pointSampling = sampling;
}

bool LasProductionOption::IsCompression() const { return recordOf(this).isCompression; }

void LasProductionOption::SetCompression(bool compress) { recordOf(this).isCompression = compress; }

LasProductionOption::PointSamplingUnit LasProductionOption::GetPointSamplingUnit() const {
  return static_cast<PointSamplingUnit>(recordOf(this).pointSamplingUnit);
}

void LasProductionOption::SetPointSamplingUnit(PointSamplingUnit unit) {
  recordOf(this).pointSamplingUnit = static_cast<int>(unit);
}

}  // namespace quiltmereSDK
