import { Button, Modal, ModalBody, ModalContent, ModalFooter, ModalHeader } from '@heroui/react';
import { useState, type ReactNode } from 'react';
import { AutoTranslate } from '../../../frame/autotranslate';
import { useOperationRunner } from '../../../frame/kit';
import { useModalPortal } from './modalPortal';

/**
 * The state of a bar that opens a form modal: the open flag, the bar's status
 * text, the failure shown inside the modal and the submit flow. A submit shows
 * "正在保存", then "已保存", closes the modal and reloads the panel; a refused
 * request keeps the modal open with what was typed and shows why.
 */
export function useBarModal(reload: () => void) {
  const [open, setOpen] = useState(false);
  const [status, setStatus] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const { runner, running } = useOperationRunner();
  const [portalRef, popoverProps] = useModalPortal();
  const submit = (request: () => Promise<unknown>, fallback: string) =>
    runner.run(
      { progress: '正在保存', request, fallback },
      {
        setStatus,
        setError: setFailure,
        reload: () => {
          setOpen(false);
          reload();
        },
      },
    );
  return { open, setOpen, status, setStatus, failure, setFailure, saving: running.size > 0, submit, portalRef, popoverProps };
}

export type BarModalState = ReturnType<typeof useBarModal>;

export interface BarModalProps {
  state: BarModalState;
  /** The bar's title, the modal's header and the opening button's label. */
  title: string;
  openLabel: string;
  submitLabel: string;
  disabled: boolean;
  onSubmit: () => void;
  /** Shown in the bar before the status text (e.g. the selected account's network). */
  barExtra?: ReactNode;
  children: ReactNode;
}

/** A light bar with a title, a status text and a button that opens a wide centred form modal. */
export function BarModal({ state, title, openLabel, submitLabel, disabled, onSubmit, barExtra, children }: BarModalProps) {
  return (
    <div className="flex flex-wrap items-center justify-between gap-3 rounded-medium bg-default-50 px-3 py-2">
      <span className="text-small font-semibold text-foreground">{title}</span>
      <div className="flex items-center gap-3">
        {barExtra}
        {state.status ? (
          <span role="status" className="text-tiny text-default-500">
            {state.status}
          </span>
        ) : null}
        <Button color="primary" size="sm" isDisabled={disabled} onPress={() => state.setOpen(true)}>
          {openLabel}
        </Button>
      </div>
      <Modal isOpen={state.open} onOpenChange={state.setOpen} placement="center" size="2xl" scrollBehavior="inside">
        <ModalContent>
          {/* the modal renders outside the page, so it translates itself */}
          <AutoTranslate>
            <div ref={state.portalRef} />
            <ModalHeader>{title}</ModalHeader>
            <ModalBody>
              {children}
              {state.failure ? (
                <div role="alert" className="rounded-medium border border-danger-200 bg-danger-50 px-3 py-2 text-small text-danger">
                  {state.failure}
                </div>
              ) : null}
            </ModalBody>
            <ModalFooter>
              <Button color="primary" isDisabled={disabled} isLoading={state.saving} onPress={onSubmit}>
                {submitLabel}
              </Button>
            </ModalFooter>
          </AutoTranslate>
        </ModalContent>
      </Modal>
    </div>
  );
}
