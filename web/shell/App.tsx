import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactElement } from 'react';
import { toolCatalogue } from './catalogue';
import { Dashboard } from './Dashboard';
import { ContactDialog, PrivacyDialog } from './Dialogs';
import { LayoutDashboard, Menu } from './icons';
import { DASHBOARD, urlForView, viewIdFromSearch } from './navigation';
import { NotFoundPage } from './NotFoundPage';
import { PageMetaUpdater } from './PageMetaUpdater';
import { Sidebar } from './Sidebar';
import { usePageGuards } from './pageGuards';
import { CHOSEN_TOOL_COMMITTED, CHOSEN_TOOL_LOADED, loadAskedFor } from './preload';

/** How long a chosen tool whose module is still loading waits before the loading view is shown, in ms. */
const LOADING_VIEW_AFTER_MS = 500;

/**
 * The root view: the sidebar, the two headers, the content area (overview, tool or not-found page) and the
 * dialogs. The shown view follows the page URL's `tool` parameter, kept in step with the history.
 */
export function App(): ReactElement {
  const [activeToolId, setActiveToolId] = useState(() => viewIdFromSearch(window.location.search));
  const [sidebarOpen, setSidebarOpen] = useState(false);
  const [privacyOpen, setPrivacyOpen] = useState(false);
  const [contactOpen, setContactOpen] = useState(false);

  // A tool chosen in the page (sidebar or overview) takes the focus once it is shown, so that the next Tab
  // reaches its first control and a screen reader names it; a view shown by the URL or the history does not.
  const [toolChoices, setToolChoices] = useState(0);
  const toolArea = useRef<HTMLElement>(null);

  // The latest choice of a view; a choice whose tool is still loading when a newer one is made is dropped.
  const latestChoice = useRef(0);
  // A tool shown once its module came: its commit is marked for the benchmark, as its load is.
  const shownAfterLoad = useRef(false);

  const selectTool = useCallback((viewId: string) => {
    const choice = ++latestChoice.current;
    let pending = true;
    const show = (afterLoad: boolean) => {
      if (!pending || choice !== latestChoice.current) return;
      pending = false;
      shownAfterLoad.current = afterLoad;
      setActiveToolId(viewId);
      setToolChoices((count) => count + 1);
      window.history.pushState({}, '', urlForView(window.location.href, viewId));
    };
    const view = toolCatalogue.find((tool) => tool.id === viewId)?.component;
    if (!view || view.isLoaded()) {
      show(false);
      return;
    }
    // The tool's module is fetched at once, ahead of the idle preloading, and the tool shown once it is
    // there, drawn in one go; the loading view only if that takes longer than a moment (once shown, the
    // renderer keeps it up for at least 300 ms, longer than most loads take).
    void loadAskedFor(view).then(
      () => {
        performance.mark(CHOSEN_TOOL_LOADED);
        show(true);
      },
      () => show(false),
    );
    window.setTimeout(() => show(false), LOADING_VIEW_AFTER_MS);
  }, []);

  useEffect(() => {
    if (toolChoices > 0) toolArea.current?.focus({ preventScroll: true });
  }, [toolChoices]);

  useLayoutEffect(() => {
    if (!shownAfterLoad.current) return;
    shownAfterLoad.current = false;
    performance.mark(CHOSEN_TOOL_COMMITTED);
  }, [activeToolId]);

  useEffect(() => {
    const onHistoryMove = () => {
      latestChoice.current += 1;
      setActiveToolId(viewIdFromSearch(window.location.search));
    };
    window.addEventListener('popstate', onHistoryMove);
    return () => window.removeEventListener('popstate', onHistoryMove);
  }, []);

  usePageGuards();

  const activeTool = toolCatalogue.find((tool) => tool.id === activeToolId);
  const ActiveIcon = activeTool?.icon;
  const ActiveView = activeTool?.component;

  return (
    <div className="flex h-screen w-full overflow-hidden bg-slate-50 font-sans text-slate-900 select-none">
      <PageMetaUpdater activeToolId={activeToolId} tools={toolCatalogue} />
      <Sidebar
        tools={toolCatalogue}
        activeToolId={activeToolId}
        onSelectTool={selectTool}
        isOpen={sidebarOpen}
        onCloseMobile={() => setSidebarOpen(false)}
        onOpenPrivacy={() => setPrivacyOpen(true)}
        onOpenContact={() => setContactOpen(true)}
      />
      <div className="flex h-full min-w-0 flex-1 flex-col">
        <header className="flex h-14 shrink-0 items-center justify-between border-b border-slate-200 bg-white px-4 md:hidden">
          <button type="button" onClick={() => selectTool(DASHBOARD)} className="flex items-center gap-2">
            <img src="/images/logo48.png" alt="Tollen" className="w-9" />
            <span className="text-lg font-bold text-slate-800">Tollen</span>
          </button>
          <button
            type="button"
            onClick={() => setSidebarOpen(true)}
            aria-label="打开菜单"
            className="rounded-lg p-2 text-slate-600 hover:bg-slate-100"
          >
            <Menu size={24} />
          </button>
        </header>
        <header className="hidden h-16 shrink-0 items-center gap-3 border-b border-slate-200 bg-white px-8 md:flex">
          {activeToolId === DASHBOARD && (
            <>
              <LayoutDashboard size={24} className="text-blue-600" />
              <h1 className="text-xl font-bold text-slate-800">工具概览</h1>
            </>
          )}
          {activeTool && ActiveIcon && (
            <>
              <ActiveIcon size={24} className={activeTool.color} />
              <h1 className="text-xl font-bold text-slate-800">{activeTool.name}</h1>
            </>
          )}
        </header>
        <main className="custom-scrollbar flex-1 overflow-auto">
          {activeToolId === DASHBOARD ? (
            <Dashboard tools={toolCatalogue} onSelectTool={selectTool} />
          ) : ActiveView ? (
            <section
              key={activeToolId}
              ref={toolArea}
              tabIndex={-1}
              aria-label={activeTool?.name}
              className="min-h-full p-4 outline-none md:p-8"
            >
              <ActiveView />
            </section>
          ) : (
            <NotFoundPage onBack={() => selectTool(DASHBOARD)} />
          )}
        </main>
      </div>
      {privacyOpen && <PrivacyDialog onClose={() => setPrivacyOpen(false)} />}
      {contactOpen && <ContactDialog onClose={() => setContactOpen(false)} />}
    </div>
  );
}
