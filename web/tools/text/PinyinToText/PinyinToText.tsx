export default function PinyinToText() {
  return <div className="p-6" />;
}
