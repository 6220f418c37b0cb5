export default function TextPinyin() {
  return <div className="p-6" />;
}
