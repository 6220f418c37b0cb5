import type { ReactElement } from 'react';
import { groupTools, type ToolDefinition } from './catalogue';
import { useFoldList, useStoredFlag } from './foldState';
import { SIDEBAR_FOLDS_KEY, SIDEBAR_NARROW_KEY } from './storageKeys';
import { ChevronLeft, ChevronRight, LayoutDashboard, MessageSquare, ShieldCheck } from './icons';
import { DASHBOARD } from './navigation';

export interface SidebarProps {
  tools: readonly ToolDefinition[];
  activeToolId: string;
  onSelectTool: (viewId: string) => void;
  /** The overlay is shown (narrow windows). */
  isOpen: boolean;
  onCloseMobile: () => void;
  onOpenPrivacy: () => void;
  onOpenContact: () => void;
}

/**
 * The frame's left navigation: logo, overview entry, the tools by group with stored fold state, the
 * narrow-mode switch (stored too) and the footer buttons of the two dialogs. On narrow windows it is an
 * overlay that slides in while `isOpen`.
 */
export function Sidebar({
  tools,
  activeToolId,
  onSelectTool,
  isOpen,
  onCloseMobile,
  onOpenPrivacy,
  onOpenContact,
}: SidebarProps): ReactElement {
  const [folded, toggleFold] = useFoldList(SIDEBAR_FOLDS_KEY);
  const [narrow, toggleNarrow] = useStoredFlag(SIDEBAR_NARROW_KEY);

  const choose = (viewId: string) => {
    onSelectTool(viewId);
    onCloseMobile();
  };
  const overviewActive = activeToolId === DASHBOARD;

  return (
    <>
      {isOpen && <div className="fixed inset-0 z-30 bg-black/50 md:hidden" onClick={onCloseMobile}></div>}
      <aside
        className={`fixed inset-y-0 left-0 z-40 flex h-full w-64 shrink-0 flex-col border-r border-slate-200 bg-white transition-all duration-300 md:sticky md:top-0 md:h-screen md:translate-x-0 ${isOpen ? 'translate-x-0' : '-translate-x-full'} ${narrow ? 'md:w-20' : 'md:w-64'}`}
      >
        <button
          type="button"
          onClick={() => choose(DASHBOARD)}
          className={`flex h-16 shrink-0 items-center gap-3 border-b border-slate-100 px-5 ${narrow ? 'md:justify-center md:px-0' : ''}`}
        >
          <img src="/images/logo48.png" alt="Tollen" className="w-9" />
          <span className={`text-xl font-bold text-slate-800 ${narrow ? 'md:hidden' : ''}`}>Tollen</span>
        </button>

        <nav className="custom-scrollbar flex-1 overflow-y-auto overflow-x-hidden px-3 py-4">
          <button
            type="button"
            onClick={() => choose(DASHBOARD)}
            title={narrow ? '首页概览' : undefined}
            aria-current={overviewActive ? 'page' : undefined}
            className={`mb-4 flex w-full items-center gap-3 rounded-xl px-3 py-2.5 text-sm font-medium transition-all duration-200 ${narrow ? 'md:justify-center md:px-0' : ''} ${overviewActive ? 'bg-blue-50 text-blue-700 shadow-sm' : 'text-slate-600 hover:bg-slate-50'}`}
          >
            <span className={`flex h-8 w-8 shrink-0 items-center justify-center rounded-lg ${overviewActive ? 'bg-white text-blue-600 shadow-sm' : 'bg-slate-100 text-slate-500'}`}>
              <LayoutDashboard size={18} />
            </span>
            <span className={`flex-1 text-left ${narrow ? 'md:hidden' : ''}`}>首页概览</span>
            {overviewActive && <ChevronRight size={14} className={narrow ? 'md:hidden' : ''} />}
          </button>

          {groupTools(tools).map(({ category, tools: groupEntries }) => {
            const open = narrow || !folded.includes(category);
            return (
              <div key={category} className="mb-2">
                {narrow && <div className="mx-2 my-3 hidden h-px bg-slate-100 md:block"></div>}
                <button
                  type="button"
                  onClick={() => toggleFold(category)}
                  className={`flex w-full select-none items-center justify-between px-3 py-2 text-xs font-semibold text-slate-400 hover:text-slate-600 ${narrow ? 'md:hidden' : ''}`}
                >
                  <span>{category}</span>
                  <ChevronRight size={14} className={`transition-transform duration-300 ${open ? 'rotate-90' : 'rotate-0'}`} />
                </button>
                <div
                  inert={!open}
                  className={`grid transition-all duration-300 ease-in-out ${open ? 'grid-rows-[1fr] opacity-100' : 'grid-rows-[0fr] opacity-0'}`}
                >
                  <div className="space-y-1 overflow-hidden">
                    {groupEntries.map((tool) => {
                      const active = tool.id === activeToolId;
                      const Icon = tool.icon;
                      return (
                        <button
                          key={tool.id}
                          type="button"
                          onClick={() => choose(tool.id)}
                          title={narrow ? tool.name : undefined}
                          aria-current={active ? 'page' : undefined}
                          className={`flex w-full items-center gap-3 rounded-xl px-3 py-2 text-sm font-medium transition-all duration-200 ${narrow ? 'md:justify-center md:px-0' : ''} ${active ? 'bg-slate-100 text-slate-900' : 'text-slate-600 hover:bg-slate-50'}`}
                        >
                          <span className={`flex h-8 w-8 shrink-0 items-center justify-center rounded-lg ${active ? 'bg-white shadow-sm' : 'bg-slate-50'}`}>
                            <Icon size={18} className={tool.color} />
                          </span>
                          <span className={`flex-1 truncate text-left ${narrow ? 'md:hidden' : ''}`}>{tool.name}</span>
                          {active && <ChevronRight size={14} className={narrow ? 'md:hidden' : ''} />}
                        </button>
                      );
                    })}
                  </div>
                </div>
              </div>
            );
          })}
        </nav>

        <button
          type="button"
          onClick={toggleNarrow}
          title={narrow ? '展开侧边栏' : '收起侧边栏'}
          className="absolute -right-3 bottom-20 z-10 hidden h-6 w-6 items-center justify-center rounded-full border border-slate-200 bg-white text-slate-500 shadow-md hover:text-slate-800 md:flex"
        >
          {narrow ? <ChevronRight size={14} /> : <ChevronLeft size={14} />}
        </button>

        <div className={`flex shrink-0 gap-2 border-t border-slate-200 bg-slate-50 p-3 ${narrow ? 'md:flex-col' : ''}`}>
          <button
            type="button"
            onClick={() => {
              onOpenPrivacy();
              onCloseMobile();
            }}
            title={narrow ? '隐私协议' : undefined}
            className="flex flex-1 items-center justify-center gap-1.5 rounded-lg py-2 text-xs text-slate-500 transition-colors hover:bg-white hover:text-slate-800"
          >
            <ShieldCheck size={14} />
            <span className={narrow ? 'md:hidden' : ''}>隐私协议</span>
          </button>
          <button
            type="button"
            onClick={() => {
              onOpenContact();
              onCloseMobile();
            }}
            title={narrow ? '联系我们' : undefined}
            className="flex flex-1 items-center justify-center gap-1.5 rounded-lg py-2 text-xs text-slate-500 transition-colors hover:bg-white hover:text-slate-800"
          >
            <MessageSquare size={14} />
            <span className={narrow ? 'md:hidden' : ''}>联系我们</span>
          </button>
        </div>
      </aside>
    </>
  );
}
