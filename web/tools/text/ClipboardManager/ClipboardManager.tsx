import { useMemo, useState, type ReactElement } from 'react';
import clockNode from 'lucide-node:clock';
import saveNode from 'lucide-node:save';
import { useListCopyFeedback } from '../../../shell/CopyFeedback';
import { useLocalHistory } from '../../../shell/LocalHistory';
import { createIcon } from '../../../shell/icons/createIcon';
import { CLIPBOARD_HISTORY_KEY } from '../../../shell/storageKeys';
import { Clipboard } from '../../../shell/icons';
import { CircleAlert } from '../../../shell/icons/shared/circle-alert';
import { Scissors } from '../../../shell/icons/shared/scissors';
import { ClearAllButton, HistoryList } from '../../common/HistoryList';
import { BusySign, useLargePaste } from '../../common/BusySign';
import { TextPanel } from '../../common/TextPanel';
import { ToolCardHead } from '../../common/ToolCardHead';
import {
  canSave,
  CLEAR_ALL_QUESTION,
  fieldTextAfterRead,
  formatTimeLabel,
  isClipboardRecord,
  LOAD_ERROR_LOG,
  makeClipboardRecord,
  READ_FAILURE_MESSAGE,
  EMPTY_READ_MESSAGE,
  repeatsNewest,
  type ClipboardRecord,
} from './ClipboardManager.logic';

const Clock = createIcon('clock', clockNode);
const Save = createIcon('save', saveNode);

/** The note that the texts stay on this machine. */
function StorageNote({ className }: { className: string }): ReactElement {
  return (
    <div className={className}>
      <CircleAlert size={16} className="mt-0.5 shrink-0" />
      <p>提示：数据仅存储在您的设备本地，不会上传至服务器。删除本应用可能造成数据丢失，请勿在公共设备上保存敏感密码或私密信息。</p>
    </div>
  );
}

export default function ClipboardManager(): ReactElement {
  const [fieldText, setFieldText] = useState('');
  // Set by a read that found no text, until the field changes or a read brings text.
  const [emptyRead, setEmptyRead] = useState(false);
  // A large paste shows the busy sign until its text is in.
  const paste = useLargePaste(true);
  const history = useLocalHistory<ClipboardRecord>({
    storageKey: CLIPBOARD_HISTORY_KEY,
    loadErrorLog: LOAD_ERROR_LOG,
    clearQuestion: CLEAR_ALL_QUESTION,
  });
  // Entries that are not records stay in storage untouched but are not shown.
  const records = useMemo(() => history.records.filter(isClipboardRecord), [history.records]);
  const { copiedKey, copy } = useListCopyFeedback<number>();
  const saveEnabled = canSave(fieldText);

  const readClipboard = async () => {
    let clipboardText: string;
    try {
      clipboardText = await navigator.clipboard.readText();
    } catch {
      // A refused or unavailable read; the page's alert is the host's message box and is not awaited.
      window.alert(READ_FAILURE_MESSAGE);
      return;
    }
    setEmptyRead(clipboardText.length === 0);
    setFieldText((current) => fieldTextAfterRead(current, clipboardText));
  };

  const save = () => {
    if (!saveEnabled) return;
    if (!repeatsNewest(records, fieldText)) history.add(makeClipboardRecord(fieldText, Date.now()));
    setFieldText('');
    setEmptyRead(false);
  };

  return (
    // Where the panels stand one above the other (a window narrower than 1,280 px), the field is lower and
    // the note follows the list, so that at the window's start size the field and the newest record are
    // both on screen.
    <div className="mx-auto flex h-full max-w-6xl flex-col gap-6 xl:flex-row">
      <div className="flex flex-col rounded-2xl border border-slate-200 bg-white p-6 shadow-sm xl:w-1/3">
        <ToolCardHead
          className="mb-4 flex items-center gap-3"
          icon={<Clipboard size={24} />}
          tileClassName="rounded-xl bg-indigo-100 p-2 text-indigo-600"
          title="剪贴板"
          subtitle="临时保存文本，本地持久化存储"
          subtitleClassName="text-xs text-slate-500"
        />
        {paste.busy && <BusySign className="mb-2 text-indigo-600" />}
        <TextPanel
          value={fieldText}
          onTextChange={(text) => {
            setFieldText(text);
            setEmptyRead(false);
            paste.arrived();
          }}
          onLargePaste={paste.begin}
          placeholder="在此输入文本，或点击下方按钮粘贴..."
          className="mb-4 min-h-[8rem] w-full flex-1 resize-none rounded-xl border border-slate-200 bg-slate-50 p-4 text-sm outline-none focus:ring-2 focus:ring-indigo-500 xl:min-h-[200px]"
        />
        <div className="grid grid-cols-2 gap-3 xl:mb-4">
          <button
            type="button"
            onClick={() => void readClipboard()}
            className="flex items-center justify-center gap-2 rounded-xl border border-slate-200 bg-white py-3 text-sm font-medium text-slate-600 transition-colors hover:border-indigo-200 hover:text-indigo-600"
          >
            <Scissors size={18} />
            读取剪贴板
          </button>
          <button
            type="button"
            disabled={!saveEnabled}
            onClick={save}
            className="flex items-center justify-center gap-2 rounded-xl bg-indigo-600 py-3 text-sm font-bold text-white shadow-sm transition-colors hover:bg-indigo-700 disabled:cursor-not-allowed disabled:opacity-50"
          >
            <Save size={18} />
            保存记录
          </button>
        </div>
        {emptyRead && (
          <p role="status" className="mt-2 text-xs text-amber-600 xl:-mt-2 xl:mb-4">
            {EMPTY_READ_MESSAGE}
          </p>
        )}
        <StorageNote className="hidden gap-2 rounded-xl border border-blue-100 bg-blue-50 p-3 text-xs leading-relaxed text-blue-700 xl:flex" />
      </div>

      <div className="flex min-h-[500px] flex-1 flex-col rounded-2xl border border-slate-200 bg-white shadow-sm">
        <div className="flex items-center justify-between border-b border-slate-100 px-6 py-4">
          <div className="flex items-center gap-2">
            <Clock size={20} className="text-slate-400" />
            <h3 className="font-bold text-slate-800">历史记录 ({records.length})</h3>
          </div>
          {records.length > 0 && (
            <ClearAllButton
              onClear={() => void history.clearAll()}
              label="清空全部"
              className="flex items-center gap-1 rounded-lg px-2 py-1 text-xs text-slate-400 transition-colors hover:bg-red-50 hover:text-red-500"
            />
          )}
        </div>
        <div className="custom-scrollbar flex-1 overflow-y-auto p-4">
          <HistoryList
            records={records}
            copiedId={copiedKey}
            onCopy={(record) => copy(record.text, record.id)}
            onDelete={history.remove}
            entryKey={(record, index) => `${index}:${record.id}`}
            entryClassName="group rounded-xl border border-transparent bg-slate-50 p-4 transition-all hover:border-indigo-100 hover:bg-white hover:shadow-md"
            actionsClassName="flex gap-1 transition-opacity lg:opacity-0 lg:group-hover:opacity-100"
            copyClassName="rounded-lg p-1.5 text-slate-400 transition-colors hover:bg-indigo-50 hover:text-indigo-600"
            copiedClassName="rounded-lg bg-green-50 p-1.5 text-green-600"
            deleteClassName="rounded-lg p-1.5 text-slate-400 transition-colors hover:bg-red-50 hover:text-red-500"
            emptyIcon={<Clipboard size={64} className="mb-4 opacity-20" />}
            emptyText="暂无剪贴板记录"
            emptyClassName="flex h-full flex-col items-center justify-center text-slate-300"
            renderEntry={(record, actions) => (
              <>
                <div className="mb-2 flex items-center justify-between">
                  <span className="rounded-full bg-slate-200/60 px-2 py-0.5 text-xs text-slate-500">
                    {formatTimeLabel(record.timestamp)}
                  </span>
                  {actions}
                </div>
                <p className="whitespace-pre-wrap font-mono text-sm text-slate-700 [overflow-wrap:anywhere]">
                  {record.text}
                </p>
              </>
            )}
          />
        </div>
      </div>
      <StorageNote className="flex gap-2 rounded-xl border border-blue-100 bg-blue-50 p-3 text-xs leading-relaxed text-blue-700 xl:hidden" />
    </div>
  );
}
